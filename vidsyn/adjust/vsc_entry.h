// The control applet's entry: the table of 26 function slots behind VSC, the result codes its
// functions share, the dispatch with its two checks (slot filled, card identified) and
// QueryFunction, which answers those two checks for a function number without calling it.
#pragma once

#include <cstdint>

#include "vidsyn/records/forward_declarations.h"

namespace vidsyn::adjust {

// Results shared by every VSC function (signed 32-bit).
constexpr std::int32_t kVscDone = 0;
constexpr std::int32_t kVscNoFunction = -1;     // above 25, empty slot, or not provided
constexpr std::int32_t kVscNoCardOrState = -2;  // no identified card; adjustment in wrong state
constexpr std::int32_t kVscNotAcceptable = -3;  // argument, record, count or value refused
constexpr std::int32_t kVscNotProvided = -5;    // sub-function not provided

constexpr std::uint16_t kVscSlotCount = 26;  // function numbers 0 .. 25

// Function numbers of the filled slots.
enum VscFunctionNumber : std::uint16_t {
    kVscQueryFunction = 0,
    kVscGetLibraryVersion = 1,
    kVscGetStatusText = 2,
    kVscGetCardInfo = 6,
    kVscGetModeInfo = 7,
    kVscSetNotify = 9,
    kVscFunction10 = 10,
    kVscListResolutions = 11,
    kVscFunction12 = 12,
    kVscListDepths = 13,
    kVscGetModeRates = 14,
    kVscBeginAdjust = 19,
    kVscAdjust = 20,
    kVscEndAdjust = 21,
    kVscGetMonitorInfo = 25,
};

// The shape of every slot: (state, function number, window, parameter, data) -> result.
using VscFunction = std::int32_t (*)(LibraryState& lib, std::uint16_t function,
                                     std::uint16_t window, std::uint32_t parameter, void* data);

// The function in a slot; null for an empty slot or a number above 25.
VscFunction VscSlot(std::uint16_t function);

// VSC on a given library state: -1 for a number above 25 or an empty slot, -2 when the active
// profile has no identified card (before the function runs), else the function's result.
std::int32_t CallVsc(LibraryState& lib, std::uint16_t window, std::uint16_t function,
                     std::uint32_t parameter, void* data);

// For the function number in the parameter's low word: -1 no such function, -2 no identified
// card, 0 available.
std::int32_t QueryFunction(LibraryState& lib, std::uint32_t parameter);

}  // namespace vidsyn::adjust
