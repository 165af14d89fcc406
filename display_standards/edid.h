// An EDID, every block of it: the base block's identity, the timings it lists, the monitor
// name and the range limits, and the timings of the CTA-861 and DisplayID extension blocks.
// A DisplayID structure without an EDID base block is read as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display_standards/timing.h"

namespace display_standards {

// The layout an EDID's blocks share: 128 bytes each, the last one its checksum; the base
// block's four 18-byte descriptors start at byte 54, and a CTA-861 block's detailed timings
// are descriptors of the same size.
constexpr std::size_t kEdidBlockSize = 128;
constexpr std::size_t kEdidDescriptorSize = 18;
constexpr std::size_t kEdidFirstDescriptor = 54;
// Tags (byte 3) of the display descriptors that name the monitor and give its range limits.
constexpr std::uint8_t kEdidNameTag = 0xFC;
constexpr std::uint8_t kEdidRangeLimitsTag = 0xFD;

// A standard timing: width, height from the aspect ratio, nominal refresh.
struct StandardTiming {
    int width = 0, height = 0, refresh_hz = 0;
};

// The two bytes of a standard timing: width / 8 - 31, then the aspect ratio (bits 7-6: 16:10,
// or 1:1 where aspect_16_10 is false as before EDID 1.3; 4:3, 5:4, 16:9) and refresh - 60
// (bits 5-0). None for an unused slot (01 01, or a first byte of 00).
std::optional<StandardTiming> DecodeStandardTiming(std::uint8_t first, std::uint8_t second,
                                                   bool aspect_16_10);

// A detailed timing descriptor, as stored: a front porch and sync longer than the blanking
// give a negative back porch; an interlaced one has the lines of a field.
struct DetailedTiming {
    int descriptor = 0;  // 1 to 4
    Timing timing;
    bool interlaced = false;
};

// The range-limits descriptor: vertical Hz and horizontal kHz as stored, EDID 1.4 offsets
// added.
struct RangeLimits {
    int v_min_hz = 0, v_max_hz = 0, h_min_khz = 0, h_max_khz = 0;
    int max_clock_mhz = 0;  // 0: not given
    // EDID 1.4 with CVT support information: the standard timings that are no DMT modes are
    // CVT's; otherwise they are GTF's.
    bool cvt = false;
};

// A timing an extension block lists: a detailed timing, or a video format named by its code.
struct ExtensionTiming {
    std::string source;  // "CTA-861 DTD 1", "CTA-861 VIC 16", "HDMI VIC 1", "DisplayID type I 1"
    Timing timing;
    int frame_height = 0;     // lines of a whole picture (twice v_disp for an interlaced DTD)
    bool detailed = false;    // a detailed timing, not a format named by its code
    bool native = false;      // a format the video data block marks as the monitor's native one
    bool interlaced = false;  // vertical values per field
};

struct Edid {
    // Three letters, "GSM"; a DisplayID 2 structure's IEEE OUI as six hexadecimal digits.
    std::string manufacturer;
    std::uint16_t product = 0;
    int version = 0, revision = 0;
    bool preferred_timing = false;  // the first detailed timing is the preferred one
    bool established[17] = {};      // by index of EstablishedTiming
    std::vector<StandardTiming> standard;
    std::vector<DetailedTiming> detailed;
    std::vector<std::string> names;  // monitor name descriptors, trailing newline and blanks cut
    std::optional<RangeLimits> range;
    int block_count = 1;                             // blocks read, the base block counted
    std::vector<ExtensionTiming> extension_timings;  // in block order
    // Blocks and data blocks not read, and why (a wrong checksum, an unknown tag); also
    // formats an extension block names that no table here holds.
    std::vector<std::string> notes;
};

struct EdidReadResult {
    std::optional<Edid> edid;
    std::string error;  // what is wrong, with the byte offset; when edid is empty
};

// Checks the header, the length and the checksum of the base block, then decodes it and every
// whole extension block that follows it. An extension block with a wrong checksum is named in
// notes and not read. Bytes that start with a DisplayID section instead of the EDID header are
// read as a DisplayID structure: identity and name from its product identification block.
EdidReadResult ReadEdid(const std::vector<std::uint8_t>& bytes);

}  // namespace display_standards
