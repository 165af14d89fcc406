// Changes to an EDID's bytes that keep every byte they are not asked to change: each operation
// rewrites only the descriptor, data block or block it names (and the EDID's own bookkeeping
// of them: the extension count, a CTA-861 block's layout byte), and the checksums of the
// blocks it changed are set again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display_standards/timing.h"

namespace display_standards {

using EdidBytes = std::vector<std::uint8_t>;

// Every whole block's last byte set so that the block's bytes sum to 0 modulo 256.
void SealEdidBlocks(EdidBytes& edid);

// The monitor name descriptor's text: the first name descriptor's, else a dummy descriptor of
// the base block becomes one. Printable ASCII only, 13 characters at most.
bool SetEdidName(EdidBytes& edid, const std::string& name, std::string& error);

// The range limits: horizontal kHz, vertical Hz (1 to 510), and the maximum pixel clock in MHz
// (a multiple of 10 up to 2550; 0 keeps what is there). The monitor's descriptor is changed in
// those bytes only (its timing formula kept); without one a dummy descriptor becomes one.
struct EdidRanges {
    int h_min_khz = 0, h_max_khz = 0, v_min_hz = 0, v_max_hz = 0;
    int max_clock_mhz = 0;
};
bool SetEdidRanges(EdidBytes& edid, const EdidRanges& ranges, std::string& error);

// Adds the timing: as a detailed timing in a dummy descriptor of the base block, else in the
// room left after the first CTA-861 block's detailed timings, else in a CTA-861 block added
// when the EDID has none. A timing too wide or too fast for a descriptor goes in as the
// CTA-861 video format (VIC) of the same values when there is one. where says where it went.
bool AddEdidTiming(EdidBytes& edid, const Timing& t, std::string& where, std::string& error);

// Removes every timing of that size, and of that refresh (rounded to whole Hz) when given:
// detailed timings of the base block (the later ones move up, a dummy descriptor takes the
// last place) and of CTA-861 blocks, standard and established timings, and the VICs of
// CTA-861 video data blocks. Returns what it removed, one text each.
std::vector<std::string> RemoveEdidTimings(EdidBytes& edid, int width, int height,
                                           std::optional<int> refresh_hz);

// Removes extension block n (1 for the first after the base block); the base block's count
// of extension blocks goes down by one.
bool DropEdidBlock(EdidBytes& edid, int n, std::string& error);

// The timings an EDID lists in every block, as the conformance checkers count them, for
// range limits that cover them all: the lowest and highest line frequency (Hz), refresh
// (millihertz, fields for an interlaced timing) and the highest pixel clock (kHz).
struct ListedTimingSpan {
    bool any = false;
    std::uint32_t h_min_hz = 0, h_max_hz = 0, v_min_mhz = 0, v_max_mhz = 0, max_pixel_khz = 0;
};
ListedTimingSpan SpanOfListedTimings(const EdidBytes& edid);

// Makes the range limits cover every timing the EDID lists and sets the maximum pixel clock
// when the descriptor leaves it unset or too low; each widening said in notes. An EDID
// without a range-limits descriptor is left as it is.
void CoverListedTimings(EdidBytes& edid, std::vector<std::string>& notes);

}  // namespace display_standards
