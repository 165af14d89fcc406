// Writing an EDID 1.4: the base block, and a CTA-861 extension block when the timings need
// more detailed timing descriptors than the base block has room for; every block with its
// checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display_standards/edid.h"
#include "display_standards/timing.h"

namespace display_standards {

// What the EDID says.
struct EdidContents {
    std::string manufacturer;  // three capital letters, "GSM"
    std::uint16_t product = 0;
    // The monitor name descriptor: its first 13 characters, those that are not printable
    // ASCII written as '?'.
    std::string name;
    // Range limits: horizontal kHz and vertical Hz of 1 to 510 (above 255 with the EDID 1.4
    // offsets), the maximum pixel clock rounded up to 10 MHz (at most 2550). Without them the
    // EDID has no range-limits descriptor and no continuous-frequency flag.
    std::optional<RangeLimits> range;
    // Each a detailed timing descriptor, the first the preferred one; each must fit one
    // (DescriptorFault) and there are at most kMostWrittenTimings.
    std::vector<Timing> timings;
};

// The detailed timing descriptors an EDID written here holds: two in the base block (beside
// the name and the range limits), six in one CTA-861 block.
constexpr std::size_t kBaseBlockTimings = 2;
constexpr std::size_t kMostWrittenTimings = 8;
// The characters of a monitor name descriptor.
constexpr std::size_t kEdidNameLength = 13;

// Why the timing does not fit a detailed timing descriptor (a display or blanking past 4095,
// a porch or sync past its field, a pixel clock past 655.35 MHz), or empty when it does.
std::string DescriptorFault(const Timing& t);

// The EDID: an analog RGB colour display in sRGB whose first detailed timing is preferred and
// native, made in 2020; the name descriptor, the range limits when given; when there are more
// than two timings a CTA-861 block (revision 3) with the rest after a video capability block,
// and then the established timing 640 x 480 at 60 Hz, which a display with that block must
// list. Timings that do not fit a descriptor and those past kMostWrittenTimings are left out.
std::vector<std::uint8_t> WriteEdid(const EdidContents& contents);

// The 18 bytes of a detailed timing descriptor at d: the clock in 10 kHz (rounded), separate
// sync with the timing's polarities. The timing must fit one.
void WriteDetailedTiming(const Timing& t, std::uint8_t* d);

// Sets the last byte of the 128-byte block so that its bytes add up to 0 modulo 256.
void SealBlock(std::uint8_t* block);

}  // namespace display_standards
