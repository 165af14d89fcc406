// Writing an EDID: the base block's fields, its descriptors, and a CTA-861 block for the
// timings that do not fit, each block with its checksum.
#include "tool/exchange/edid_export.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "tool/exchange/edid_block.h"
#include "tool/exchange/exchange_text.h"
#include "tool/exchange/mode1_value.h"

namespace vidsyn_tool {

namespace {

constexpr std::size_t kBaseTimings = 2;
constexpr std::size_t kNameLength = 13;

using Bytes = std::vector<std::uint8_t>;

void Seal(std::uint8_t* block) {
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < kEdidBlockSize; ++i) sum += block[i];
    block[kEdidBlockSize - 1] = static_cast<std::uint8_t>((256 - sum % 256) % 256);
}

// Bytes 8-11: three letters of five bits (A = 1), big-endian, and the product code,
// little-endian.
void WriteIdentity(const std::string& device_id, std::uint8_t* b, std::vector<std::string>& notes) {
    std::string middle = device_id;
    if (const std::size_t first = device_id.find('\\'); first != std::string::npos) {
        const std::size_t second = device_id.find('\\', first + 1);
        middle = device_id.substr(
            first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    }
    const std::string upper = UpperText(middle);
    auto letters = [](const std::string& s) {
        return s.size() >= 3 &&
               std::all_of(s.begin(), s.begin() + 3, [](char c) { return c >= 'A' && c <= 'Z'; });
    };
    const bool edid_id = upper.size() == 7 && letters(upper) &&
                         std::all_of(upper.begin() + 3, upper.end(), [](char c) {
                             return std::isxdigit(static_cast<unsigned char>(c));
                         });
    std::string maker = letters(upper) ? upper.substr(0, 3) : "AAA";
    unsigned product =
        edid_id ? static_cast<unsigned>(std::strtoul(upper.c_str() + 3, nullptr, 16)) : 0;
    if (!edid_id)
        notes.push_back("the device identifier's \"" + middle +
                        "\" is no EDID identifier (three letters and four hexadecimal digits, "
                        "GSM4B5E): manufacturer " +
                        maker + ", product code 0000");
    const unsigned word = static_cast<unsigned>(maker[0] - 'A' + 1) << 10 |
                          static_cast<unsigned>(maker[1] - 'A' + 1) << 5 |
                          static_cast<unsigned>(maker[2] - 'A' + 1);
    b[8] = static_cast<std::uint8_t>(word >> 8);
    b[9] = static_cast<std::uint8_t>(word);
    b[10] = static_cast<std::uint8_t>(product);
    b[11] = static_cast<std::uint8_t>(product >> 8);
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

// Why the timing does not fit a detailed timing descriptor, or empty.
std::string DescriptorFault(const ExchangeTiming& t) {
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

// An 18-byte detailed timing: the clock in 10 kHz, displays and blankings with their high
// nibbles in bytes 4 and 7, porches and syncs with their high bits in byte 11, separate
// sync with the polarities in byte 17 (bit 2 vertical, bit 1 horizontal, set: positive).
void WriteDetailed(const ExchangeTiming& t, std::uint8_t* d) {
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
    d[17] = static_cast<std::uint8_t>(0x18 | (t.v_negative ? 0 : 0x04) | (t.h_negative ? 0 : 0x02));
}

// A display descriptor: three zero bytes, the tag, a zero, 13 bytes of data.
std::uint8_t* DisplayDescriptor(std::uint8_t* d, std::uint8_t tag) {
    std::fill(d, d + kEdidDescriptorSize, 0);
    d[3] = tag;
    return d + 5;
}

void WriteName(const std::string& desc, std::uint8_t* d, std::vector<std::string>& notes) {
    std::uint8_t* text = DisplayDescriptor(d, kEdidNameTag);
    std::string name = desc.substr(0, kNameLength);
    if (desc.size() > kNameLength)
        notes.push_back("DeviceDesc \"" + desc +
                        "\" is longer than the 13 characters of the "
                        "EDID's name: written as \"" +
                        name + "\"");
    std::size_t i = 0;
    for (; i < name.size(); ++i)
        text[i] = name[i] >= 0x20 && name[i] < 0x7F ? static_cast<std::uint8_t>(name[i]) : '?';
    if (i < kNameLength) text[i++] = 0x0A;
    for (; i < kNameLength; ++i) text[i] = 0x20;
}

// A rate of 1 to 510 stored in a byte, with the offset flag when it is above 255.
std::uint8_t RateByte(int value, bool& offset) {
    offset = value > 255;
    return static_cast<std::uint8_t>(offset ? value - 255 : value);
}

void WriteRange(const MonitorRanges& r, std::uint32_t max_khz, std::uint8_t* d) {
    std::uint8_t* data = DisplayDescriptor(d, kEdidRangeLimitsTag);
    bool v_min_off, v_max_off, h_min_off, h_max_off;
    data[0] = RateByte(r.v_min_hz, v_min_off);
    data[1] = RateByte(r.v_max_hz, v_max_off);
    data[2] = RateByte(r.h_min_khz, h_min_off);
    data[3] = RateByte(r.h_max_khz, h_max_off);
    d[4] = static_cast<std::uint8_t>((v_max_off ? 2 : 0) | (v_min_off ? 1 : 0) |
                                     (h_max_off ? 8 : 0) | (h_min_off ? 4 : 0));
    data[4] = static_cast<std::uint8_t>(std::min<std::uint32_t>((max_khz + 9999) / 10000, 255));
    data[5] = 0x01;  // range limits only, no timing formula
    data[6] = 0x0A;
    for (int i = 7; i < 13; ++i) data[i] = 0x20;
}

}  // namespace

ExportedEdid BuildEdid(const ExportedMonitor& monitor) {
    ExportedEdid out;
    std::vector<ExchangeTiming> timings;
    for (const ExchangeTiming& t : monitor.timings) {
        const std::string fault = DescriptorFault(t);
        if (!fault.empty()) {
            out.notes.push_back(
                Format("the %d x %d timing has %s; left out", t.h_disp, t.v_disp, fault.c_str()));
            continue;
        }
        if (timings.size() == kMostExportedTimings) {
            out.notes.push_back(
                Format("the %d x %d timing is past the %zu detailed timings the "
                       "EDID holds; left out",
                       t.h_disp, t.v_disp, kMostExportedTimings));
            continue;
        }
        if (t.pixel_khz % 10 != 0)
            out.notes.push_back(
                Format("the %d x %d timing's pixel clock %s MHz is written "
                       "as %s MHz, the 10 kHz steps of an EDID",
                       t.h_disp, t.v_disp, ThousandthsText(t.pixel_khz).c_str(),
                       ThousandthsText((t.pixel_khz + 5) / 10 * 10).c_str()));
        timings.push_back(t);
    }
    const bool extension = timings.size() > kBaseTimings;
    out.bytes.assign(extension ? 2 * kEdidBlockSize : kEdidBlockSize, 0);
    std::uint8_t* b = out.bytes.data();
    const std::uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::copy(header, header + 8, b);
    WriteIdentity(monitor.device_id, b, out.notes);
    b[16] = 0;   // week not given
    b[17] = 30;  // year of manufacture 2020
    b[18] = 1;   // EDID 1.4
    b[19] = 4;
    b[20] = 0x08;  // analog input, 0.7 V signal, separate syncs
    b[23] = 120;   // gamma 2.2
    const auto ranges = monitor.mode1 ? ReadMode1Ranges(*monitor.mode1) : std::nullopt;
    if (monitor.mode1 && !ranges)
        out.notes.push_back("Mode1 \"" + *monitor.mode1 +
                            "\" gives no horizontal and vertical range of 1 to 510: the EDID "
                            "has no range limits");
    // RGB colour display in sRGB; the preferred timing is the native one; continuous
    // frequency when the range limits say which.
    b[24] = static_cast<std::uint8_t>(0x08 | 0x04 | 0x02 | (ranges ? 0x01 : 0));
    WriteChromaticity(b);
    if (extension) b[35] = 0x20;  // 640 x 480 at 60 Hz
    for (std::size_t i = 38; i < 54; ++i) b[i] = 0x01;
    std::uint8_t* slot = b + kEdidFirstDescriptor;
    std::uint32_t max_khz = 0;
    for (const ExchangeTiming& t : timings) max_khz = std::max(max_khz, t.pixel_khz);
    for (std::size_t i = 0; i < kBaseTimings; ++i, slot += kEdidDescriptorSize) {
        if (i < timings.size())
            WriteDetailed(timings[i], slot);
        else
            DisplayDescriptor(slot, 0x10);
    }
    WriteName(monitor.device_desc, slot, out.notes);
    slot += kEdidDescriptorSize;
    if (ranges)
        WriteRange(*ranges, max_khz, slot);
    else
        DisplayDescriptor(slot, 0x10);
    if (timings.empty()) out.notes.push_back("the machine gives no timing: the EDID lists none");
    b[126] = extension ? 1 : 0;
    Seal(b);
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
        for (std::size_t i = kBaseTimings; i < timings.size(); ++i)
            WriteDetailed(timings[i], c + 7 + (i - kBaseTimings) * kEdidDescriptorSize);
        Seal(c);
    }
    return out;
}

}  // namespace vidsyn_tool
