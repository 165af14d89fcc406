// What the library's profile learns of a monitor, derived from its EDID: the registry's
// "DeviceDesc", "MaxResolution" and "Mode1" and the TIMING.INI sections of the timings the
// monitor lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display_standards/edid.h"
#include "display_standards/modeline.h"

namespace vidsyn_tool {

struct MonitorTiming {
    std::string name;    // the TIMING.INI section, "1280,1024,8"
    std::string source;  // where it comes from: "detailed timing 1 (preferred)", ...
    display_standards::Timing timing;
    // false when an earlier timing already gives the section of this name (TIMING.INI reads
    // only the first section of a name).
    bool section = true;
};

struct MonitorProfile {
    std::string device_desc;
    std::string max_resolution;        // "W,H"; empty when the EDID lists no timing
    std::optional<std::string> mode1;  // none without a range-limits descriptor
    // The base block's detailed timings first, in descriptor order (the preferred one is
    // the first), then the extension blocks' detailed timings, the standard timings, the
    // established timings, and last the video formats the extension blocks name by code.
    std::vector<MonitorTiming> timings;
    std::vector<std::string> notes;  // blocks not read and timings left out, and why
    // The identity and the bytes as read, which --install keeps for an export to start from.
    std::string manufacturer;
    std::uint16_t product = 0;
    std::vector<std::uint8_t> edid;
};

// The longest "DeviceDesc" the library reads (its 40-byte buffer holds the NUL).
constexpr std::size_t kDeviceDescLength = 39;

// The rules:
// - device_desc: the first monitor name descriptor that is not blank, cut to 39 characters;
//   without one, the manufacturer and the product code as four hexadecimal digits ("AOC
//   1712").
// - max_resolution: the largest width and the largest height, each on its own, of all
//   timings listed in any block, whether or not they can be sections.
// - mode1: "hmin-hmax,vmin-vmax,hpol,vpol" of the range limits as stored and the sync
//   polarities of the first detailed timing ("+" positive, "-" negative); without a detailed
//   timing the polarities are left out.
// - timings: each detailed timing; each standard timing with its DMT values, or CVT's when
//   it is no DMT mode; each established timing with its DMT (or IBM or Apple) values; each
//   extension block's detailed timing and video format. Interlaced timings and ones that do
//   not hold together are left out with a note.
MonitorProfile DeriveMonitorProfile(const display_standards::Edid& edid);

}  // namespace vidsyn_tool
