// Writing a machine's monitor as an EDID: its identity from the devnode's identifier, its
// name from DeviceDesc, its range limits from Mode1, and a note for whatever the EDID cannot
// hold as the machine gives it.
#include "tool/exchange/edid_export.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "display_standards/edid_writer.h"
#include "tool/exchange/exchange_text.h"
#include "tool/exchange/mode1_value.h"

namespace vidsyn_tool {

namespace {

// The manufacturer and product code from the identifier's middle part when it is one of an
// EDID (three letters and four hexadecimal digits); otherwise its first three letters and
// product 0, with a note.
void ReadIdentity(const std::string& device_id, display_standards::EdidContents& c,
                  std::vector<std::string>& notes) {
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
    c.manufacturer = maker;
    c.product = static_cast<std::uint16_t>(product);
}

}  // namespace

ExportedEdid BuildEdid(const ExportedMonitor& monitor) {
    using display_standards::kMostWrittenTimings;
    ExportedEdid out;
    display_standards::EdidContents contents;
    for (const display_standards::Timing& t : monitor.timings) {
        const std::string fault = display_standards::DescriptorFault(t);
        if (!fault.empty()) {
            out.notes.push_back(
                Format("the %d x %d timing has %s; left out", t.h_disp, t.v_disp, fault.c_str()));
            continue;
        }
        if (contents.timings.size() == kMostWrittenTimings) {
            out.notes.push_back(
                Format("the %d x %d timing is past the %zu detailed timings the "
                       "EDID holds; left out",
                       t.h_disp, t.v_disp, kMostWrittenTimings));
            continue;
        }
        if (t.pixel_khz % 10 != 0)
            out.notes.push_back(
                Format("the %d x %d timing's pixel clock %s MHz is written "
                       "as %s MHz, the 10 kHz steps of an EDID",
                       t.h_disp, t.v_disp, ThousandthsText(t.pixel_khz).c_str(),
                       ThousandthsText((t.pixel_khz + 5) / 10 * 10).c_str()));
        contents.timings.push_back(t);
    }
    ReadIdentity(monitor.device_id, contents, out.notes);
    const auto ranges = monitor.mode1 ? ReadMode1Ranges(*monitor.mode1) : std::nullopt;
    if (monitor.mode1 && !ranges)
        out.notes.push_back("Mode1 \"" + *monitor.mode1 +
                            "\" gives no horizontal and vertical range of 1 to 510: the EDID "
                            "has no range limits");
    if (ranges) {
        // The maximum pixel clock is the largest timing's, rounded up to 10 MHz.
        std::uint32_t max_khz = 0;
        for (const display_standards::Timing& t : contents.timings)
            max_khz = std::max(max_khz, t.pixel_khz);
        display_standards::RangeLimits r;
        r.h_min_khz = ranges->h_min_khz;
        r.h_max_khz = ranges->h_max_khz;
        r.v_min_hz = ranges->v_min_hz;
        r.v_max_hz = ranges->v_max_hz;
        r.max_clock_mhz =
            static_cast<int>(std::min<std::uint32_t>((max_khz + 9999) / 10000, 255)) * 10;
        contents.range = r;
    }
    contents.name = monitor.device_desc;
    if (monitor.device_desc.size() > display_standards::kEdidNameLength)
        out.notes.push_back("DeviceDesc \"" + monitor.device_desc +
                            "\" is longer than the 13 characters of the "
                            "EDID's name: written as \"" +
                            monitor.device_desc.substr(0, display_standards::kEdidNameLength) +
                            "\"");
    if (contents.timings.empty())
        out.notes.push_back("the machine gives no timing: the EDID lists none");
    out.bytes = display_standards::WriteEdid(contents);
    return out;
}

}  // namespace vidsyn_tool
