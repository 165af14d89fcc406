// The base block of an EDID (its first 128 bytes; extension blocks are not read): identity,
// the timings it lists, the monitor name and the range limits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tool/exchange/modeline.h"

namespace vidsyn_tool {

// A standard timing: width, height from the aspect ratio, nominal refresh.
struct StandardTiming {
    int width = 0, height = 0, refresh_hz = 0;
};

// A detailed timing descriptor. fault says why it cannot be a TIMING.INI section (interlaced,
// porches longer than the blanking); the polarities are read in any case.
struct DetailedTiming {
    int descriptor = 0;  // 1 to 4
    ExchangeTiming timing;
    bool interlaced = false;
    std::string fault;
};

// The range-limits descriptor: vertical Hz and horizontal kHz as stored, EDID 1.4 offsets
// added.
struct RangeLimits {
    int v_min_hz = 0, v_max_hz = 0, h_min_khz = 0, h_max_khz = 0;
    int max_clock_mhz = 0;  // 0: not given
};

struct EdidBlock {
    std::string manufacturer;  // three letters, "GSM"
    std::uint16_t product = 0;
    int version = 0, revision = 0;
    bool preferred_timing = false;  // the first detailed timing is the preferred one
    bool established[17] = {};      // by index of EstablishedTiming
    std::vector<StandardTiming> standard;
    std::vector<DetailedTiming> detailed;
    std::vector<std::string> names;  // monitor name descriptors, trailing newline and blanks cut
    std::optional<RangeLimits> range;
};

struct EdidReadResult {
    std::optional<EdidBlock> block;
    std::string error;  // what is wrong, with the byte offset; when block is empty
};

// Checks the header, the length and the checksum of the base block, then decodes it.
EdidReadResult ReadEdidBlock(const std::vector<std::uint8_t>& bytes);

}  // namespace vidsyn_tool
