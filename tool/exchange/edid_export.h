// A machine's monitor written as an EDID 1.4: the base block, and a CTA-861 extension block
// when its timings need more detailed timing descriptors than the base block has room for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display_standards/timing.h"

namespace vidsyn_tool {

struct ExportedMonitor {
    std::string device_id;             // the monitor devnode's identifier, "MONITOR\GSM4B5E\0001"
    std::string device_desc;           // the registry's "DeviceDesc"
    std::optional<std::string> mode1;  // "30-64,50-100,+,+"
    // The timings, the one of MaxResolution first; each becomes a detailed timing descriptor.
    std::vector<display_standards::Timing> timings;
};

struct ExportedEdid {
    std::vector<std::uint8_t> bytes;  // 128 or 256
    std::vector<std::string> notes;   // what could not be written as the machine gives it
};

// The EDID:
// - manufacturer and product code from the identifier's middle part when it is one of an
//   EDID (three letters, four hexadecimal digits: GSM4B5E); otherwise its first three letters
//   and product 0, with a note;
// - an analog RGB colour display whose first detailed timing is preferred and native;
// - the name descriptor: DeviceDesc, its first 13 characters (a note when it is longer);
// - the range limits from Mode1 (horizontal kHz, vertical Hz, whole numbers; values above
//   255 with the EDID 1.4 offsets), the maximum pixel clock the largest timing's, rounded up
//   to 10 MHz; without a readable Mode1 no range limits and no continuous-frequency flag;
// - every timing as a detailed timing descriptor, the pixel clock rounded to 10 kHz (a note
//   when that changes it); a timing whose fields do not fit a descriptor is left out with a
//   note, so is any past the eight an EDID written here holds;
// - the bytes as display_standards::WriteEdid lays them out.
ExportedEdid BuildEdid(const ExportedMonitor& monitor);

}  // namespace vidsyn_tool
