// Live adjustment of the current mode's picture size and position: opening an adjustment,
// reading and changing the four geometry values with the CRT timing reprogrammed at once, and
// storing the result in ADJUST.INI as the user's adjustment for this card, monitor and mode.
//
// While an adjustment is open (adjust_active) the driver's mode, zoom and output services
// refuse, so the mode cannot change under the applet. The working records and the size
// limits are kept in LibraryState::adjustment.
#pragma once

#include <cstdint>

#include "vidsyn/records/forward_declarations.h"

namespace vidsyn::adjust {

// Sub-codes of Adjust (bits 0-11 of its parameter word).
enum AdjustSubCode : std::uint16_t {
    kAdjustReset = 0,
    kAdjustHorizontalSize = 16,
    kAdjustVerticalSize = 17,
    kAdjustHorizontalPosition = 18,
    kAdjustVerticalPosition = 19,
};

// Flags of Adjust's parameter word.
constexpr std::uint16_t kAdjustSubCodeMask = 0x0FFF;
constexpr std::uint16_t kAdjustReportFrequencies = 0x2000;  // bit 13
constexpr std::uint16_t kAdjustPreviewOnly = 0x4000;        // bit 14: do not program the card
constexpr std::uint16_t kAdjustSet = 0x8000;                // bit 15: set, else read

// Flags of EndAdjust's parameter word.
constexpr std::uint16_t kEndAdjustClose = 0x0001;
constexpr std::uint16_t kEndAdjustStore = 0x0002;

// Count (in words) an AdjustBegin needs, and the count from which it receives the monitor name.
constexpr std::uint16_t kAdjustBeginWords = 8;
constexpr std::uint16_t kAdjustBeginNameWords = 28;
// Counts an AdjustValue needs to set a value, and to read one or receive frequencies.
constexpr std::uint16_t kAdjustSetWords = 2;
constexpr std::uint16_t kAdjustReadWords = 8;

// Opens an adjustment of the current mode. -2 when one is open; -3 for a null or short
// record, a non-zero zero word, or an expected size or depth that is not the current
// mode's (0 accepts any).
std::int32_t BeginAdjust(LibraryState& lib, void* record);

// Reads or sets one value of the open adjustment (AdjustValue record). -2 when none is open;
// -3 for a null or short record, a position above 100 or a size outside the monitor's
// frequency limits (the current value is then written back); -5 for a size on the TV profile
// or an unknown sub-code.
std::int32_t Adjust(LibraryState& lib, std::uint16_t parameter, void* record);

// Stores (0x0002) and/or closes (0x0001) the open adjustment, the store first. -2 when none
// is open; -4 when the store could not be written (ADJUST.INI then holds what it held; a
// close asked for has still happened).
std::int32_t EndAdjust(LibraryState& lib, std::uint16_t parameter);

}  // namespace vidsyn::adjust
