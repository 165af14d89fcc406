// Writing an EDID: the base block's fields, its descriptors, and a CTA-861 block for the
// timings that do not fit, each block with its checksum.
#include "display_standards/edid_writer.h"

#include <algorithm>
#include <cmath>

namespace display_standards {

namespace {

// Bytes 8-11: three letters of five bits (A = 1), big-endian, and the product code,
// little-endian.
void WriteIdentity(const EdidContents& c, std::uint8_t* b) {
    auto letter = [&](std::size_t i) -> unsigned {
        const char l = i < c.manufacturer.size() ? c.manufacturer[i] : 'A';
        return l >= 'A' && l <= 'Z' ? static_cast<unsigned>(l - 'A' + 1) : 1;
    };
    const unsigned word = letter(0) << 10 | letter(1) << 5 | letter(2);
    b[8] = static_cast<std::uint8_t>(word >> 8);
    b[9] = static_cast<std::uint8_t>(word);
    b[10] = static_cast<std::uint8_t>(c.product);
    b[11] = static_cast<std::uint8_t>(c.product >> 8);
}

// The chromaticity of sRGB's primaries and white point, 10 bits each: bytes 25-34.
void WriteChromaticity(std::uint8_t* b) {
    const double xy[8] = {0.640, 0.330, 0.300, 0.600, 0.150, 0.060, 0.3127, 0.3290};
    unsigned v[8];
    for (int i = 0; i < 8; ++i) v[i] = static_cast<unsigned>(std::lround(xy[i] * 1024));
    b[25] =
        static_cast<std::uint8_t>((v[0] & 3) << 6 | (v[1] & 3) << 4 | (v[2] & 3) << 2 | (v[3] & 3));
    b[26] =
        static_cast<std::uint8_t>((v[4] & 3) << 6 | (v[5] & 3) << 4 | (v[6] & 3) << 2 | (v[7] & 3));
    for (int i = 0; i < 8; ++i) b[27 + i] = static_cast<std::uint8_t>(v[i] >> 2);
}

// A display descriptor: three zero bytes, the tag, a zero, 13 bytes of data.
std::uint8_t* DisplayDescriptor(std::uint8_t* d, std::uint8_t tag) {
    std::fill(d, d + kEdidDescriptorSize, 0);
    d[3] = tag;
    return d + 5;
}

void WriteName(const std::string& name, std::uint8_t* d) {
    std::uint8_t* text = DisplayDescriptor(d, kEdidNameTag);
    const std::size_t length = std::min(name.size(), kEdidNameLength);
    std::size_t i = 0;
    for (; i < length; ++i)
        text[i] = name[i] >= 0x20 && name[i] < 0x7F ? static_cast<std::uint8_t>(name[i]) : '?';
    if (i < kEdidNameLength) text[i++] = 0x0A;
    for (; i < kEdidNameLength; ++i) text[i] = 0x20;
}

// A rate of 1 to 510 stored in a byte, with the offset flag when it is above 255.
std::uint8_t RateByte(int value, bool& offset) {
    offset = value > 255;
    return static_cast<std::uint8_t>(offset ? value - 255 : value);
}

void WriteRange(const RangeLimits& r, std::uint8_t* d) {
    std::uint8_t* data = DisplayDescriptor(d, kEdidRangeLimitsTag);
    bool v_min_off, v_max_off, h_min_off, h_max_off;
    data[0] = RateByte(r.v_min_hz, v_min_off);
    data[1] = RateByte(r.v_max_hz, v_max_off);
    data[2] = RateByte(r.h_min_khz, h_min_off);
    data[3] = RateByte(r.h_max_khz, h_max_off);
    d[4] = static_cast<std::uint8_t>((v_max_off ? 2 : 0) | (v_min_off ? 1 : 0) |
                                     (h_max_off ? 8 : 0) | (h_min_off ? 4 : 0));
    data[4] = static_cast<std::uint8_t>(std::clamp((r.max_clock_mhz + 9) / 10, 0, 255));
    data[5] = 0x01;  // range limits only, no timing formula
    data[6] = 0x0A;
    for (int i = 7; i < 13; ++i) data[i] = 0x20;
}

}  // namespace

std::string DescriptorFault(const Timing& t) {
    const int h_blank = t.h_total - t.h_disp, v_blank = t.v_total - t.v_disp;
    if (t.h_disp > 4095 || t.v_disp > 4095 || h_blank > 4095 || v_blank > 4095 || h_blank < 0 ||
        v_blank < 0)
        return "a display or blanking past the descriptor's 4095";
    if (t.h_fp > 1023 || t.h_sync > 1023 || t.v_fp > 63 || t.v_sync > 63 || t.h_fp < 0 ||
        t.v_fp < 0)
        return "a porch or sync past the descriptor's fields (1023 pixels, 63 lines)";
    if ((t.pixel_khz + 5) / 10 > 0xFFFF || t.pixel_khz < 10)
        return "a pixel clock the descriptor cannot hold";
    return "";
}

void SealBlock(std::uint8_t* block) {
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < kEdidBlockSize; ++i) sum += block[i];
    block[kEdidBlockSize - 1] = static_cast<std::uint8_t>((256 - sum % 256) % 256);
}

// An 18-byte detailed timing: the clock in 10 kHz, displays and blankings with their high
// nibbles in bytes 4 and 7, porches and syncs with their high bits in byte 11, separate
// sync with the polarities in byte 17 (bit 2 vertical, bit 1 horizontal, set: positive).
void WriteDetailedTiming(const Timing& t, std::uint8_t* d) {
    const unsigned clock = (t.pixel_khz + 5) / 10;
    const unsigned h_blank = static_cast<unsigned>(t.h_total - t.h_disp);
    const unsigned v_blank = static_cast<unsigned>(t.v_total - t.v_disp);
    const auto hd = static_cast<unsigned>(t.h_disp), vd = static_cast<unsigned>(t.v_disp);
    const auto hfp = static_cast<unsigned>(t.h_fp), hs = static_cast<unsigned>(t.h_sync);
    const auto vfp = static_cast<unsigned>(t.v_fp), vs = static_cast<unsigned>(t.v_sync);
    d[0] = static_cast<std::uint8_t>(clock);
    d[1] = static_cast<std::uint8_t>(clock >> 8);
    d[2] = static_cast<std::uint8_t>(hd);
    d[3] = static_cast<std::uint8_t>(h_blank);
    d[4] = static_cast<std::uint8_t>((hd >> 8) << 4 | (h_blank >> 8));
    d[5] = static_cast<std::uint8_t>(vd);
    d[6] = static_cast<std::uint8_t>(v_blank);
    d[7] = static_cast<std::uint8_t>((vd >> 8) << 4 | (v_blank >> 8));
    d[8] = static_cast<std::uint8_t>(hfp);
    d[9] = static_cast<std::uint8_t>(hs);
    d[10] = static_cast<std::uint8_t>((vfp & 0x0F) << 4 | (vs & 0x0F));
    d[11] =
        static_cast<std::uint8_t>((hfp >> 8) << 6 | (hs >> 8) << 4 | (vfp >> 4) << 2 | (vs >> 4));
    d[12] = d[13] = d[14] = d[15] = d[16] = 0;
    d[17] = static_cast<std::uint8_t>(0x18 | (t.v_negative ? 0 : 0x04) | (t.h_negative ? 0 : 0x02));
}

std::vector<std::uint8_t> WriteEdid(const EdidContents& contents) {
    std::vector<Timing> timings;
    for (const Timing& t : contents.timings)
        if (DescriptorFault(t).empty() && timings.size() < kMostWrittenTimings)
            timings.push_back(t);
    const bool extension = timings.size() > kBaseBlockTimings;
    std::vector<std::uint8_t> bytes(extension ? 2 * kEdidBlockSize : kEdidBlockSize, 0);
    std::uint8_t* b = bytes.data();
    const std::uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::copy(header, header + 8, b);
    WriteIdentity(contents, b);
    b[16] = 0;   // week not given
    b[17] = 30;  // year of manufacture 2020
    b[18] = 1;   // EDID 1.4
    b[19] = 4;
    b[20] = 0x08;  // analog input, 0.7 V signal, separate syncs
    b[23] = 120;   // gamma 2.2
    // RGB colour display in sRGB; the preferred timing is the native one; continuous
    // frequency when the range limits say which.
    b[24] = static_cast<std::uint8_t>(0x08 | 0x04 | 0x02 | (contents.range ? 0x01 : 0));
    WriteChromaticity(b);
    if (extension) b[35] = 0x20;  // 640 x 480 at 60 Hz
    for (std::size_t i = 38; i < 54; ++i) b[i] = 0x01;
    std::uint8_t* slot = b + kEdidFirstDescriptor;
    for (std::size_t i = 0; i < kBaseBlockTimings; ++i, slot += kEdidDescriptorSize) {
        if (i < timings.size())
            WriteDetailedTiming(timings[i], slot);
        else
            DisplayDescriptor(slot, 0x10);
    }
    WriteName(contents.name, slot);
    slot += kEdidDescriptorSize;
    if (contents.range)
        WriteRange(*contents.range, slot);
    else
        DisplayDescriptor(slot, 0x10);
    b[126] = extension ? 1 : 0;
    SealBlock(b);
    if (extension) {
        std::uint8_t* c = b + kEdidBlockSize;
        c[0] = 0x02;  // CTA-861
        c[1] = 3;     // revision
        c[3] = 0x80;  // underscanned
        // One data block, the video capability block (extended tag 0): RGB quantization
        // selectable, IT and CE formats always underscanned.
        c[4] = 7 << 5 | 2;
        c[5] = 0x00;
        c[6] = 0x40 | 0x08 | 0x02;
        c[2] = 7;  // the detailed timings follow the data block
        for (std::size_t i = kBaseBlockTimings; i < timings.size(); ++i)
            WriteDetailedTiming(timings[i], c + 7 + (i - kBaseBlockTimings) * kEdidDescriptorSize);
        SealBlock(c);
    }
    return bytes;
}

}  // namespace display_standards
