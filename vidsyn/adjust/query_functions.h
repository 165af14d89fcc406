// The query functions of the control applet's entry: library version and status text, card,
// current mode and monitor data, the lists of resolutions and depths, and a mode's rates.
// They read the active profile and the current mode; none of them programs the card.
//
// Records are caller memory at any address, copied in and out as caller_records.h describes.
// A record that must be read or filled but is passed as null is refused with -3 and nothing
// is touched.
#pragma once

#include <cstdint>

#include "vidsyn/records/forward_declarations.h"
#include "vidsyn/vidsyn.h"

namespace vidsyn::adjust {

// Size of the text buffer GetStatusText needs: the longest text (176 bytes) and its NUL.
constexpr std::uint16_t kStatusTextSize = VSC_STATUS_TEXT_SIZE;
// The version text of the status text: 23 characters.
constexpr const char kVersionText[] = " 0.00.29   b           ";

// The library's version 0.0, build 29, into the 10-byte VersionInfo. -3 for a parameter
// low word other than 0 or a null record.
std::int32_t GetLibraryVersion(std::uint32_t parameter, void* record);

// Formats the five-line status text into buffer (177 bytes) and returns its length.
std::int32_t GetStatusText(LibraryState& lib, char* buffer);

// Fills CardInfo when its count (in words) is at least 5; returns 0 without writing when
// it is smaller.
std::int32_t GetCardInfo(LibraryState& lib, std::uint32_t parameter, void* record);

// Fills ModeInfo when its count is at least 26. The first call switches the active profile to
// a mode table with frequencies, whatever the count.
std::int32_t GetModeInfo(LibraryState& lib, std::uint32_t parameter, void* record);

// Function 10: -1. Function 12: 65535, or -3 when the window is not 0.
std::int32_t Function10();
std::int32_t Function12(std::uint16_t window);

// Writes as many ResolutionEntry records (width 640 or more, filtered by the depth the caller
// put in the first entry's bpp, 0 for all) as size_bytes holds; returns how many rows match.
std::int32_t ListResolutions(LibraryState& lib, std::uint16_t window, void* buffer,
                             std::uint16_t size_bytes);

// Writes the depths of 8, 15, 16, 24, 32 that the table offers, as 16-bit words, as many as
// size_bytes holds; returns how many the table offers.
std::int32_t ListDepths(LibraryState& lib, std::uint16_t window, void* buffer,
                        std::uint16_t size_bytes);

// The rates of the mode named in ModeRates, computing the table's frequencies first when the
// row has none.
std::int32_t GetModeRates(LibraryState& lib, std::uint16_t window, void* record);

// A monitor's sizes and frequency limits from MONITOR.INI; an empty name asks for the active
// profile's monitor. Returns 0 without writing for a count (in bytes) below 56.
std::int32_t GetMonitorInfo(LibraryState& lib, std::uint16_t window, void* record);

}  // namespace vidsyn::adjust
