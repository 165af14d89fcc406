// The monitor edit command: reads an EDID, applies the changes asked for in a fixed order
// (blocks dropped, name, range limits, timings removed, timings added), checks each timing it
// adds against the range limits, and writes the result in the format asked for.
#include <CLI/CLI.hpp>
#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>

#include "display_standards/edid.h"
#include "display_standards/edid_edit.h"
#include "display_standards/edid_input.h"
#include "display_standards/known_timings.h"
#include "display_standards/monitor_ranges.h"
#include "display_standards/timing_formulas.h"
#include "display_standards/video_formats.h"
#include "tool/base/tool_context.h"
#include "tool/exchange/card_drive.h"
#include "tool/exchange/edid_output.h"
#include "tool/exchange/exchange_text.h"
#include "tool/exchange/mode1_value.h"
#include "tool/exchange/monitor_export_command.h"
#include "tool/machine/machine_session.h"

namespace vidsyn_tool {

namespace {

using display_standards::AddEdidTiming;
using display_standards::DmtTimings;
using display_standards::DropEdidBlock;
using display_standards::EdidBytes;
using display_standards::EdidInput;
using display_standards::EdidRanges;
using display_standards::EdidReadResult;
using display_standards::GenerateTiming;
using display_standards::kEdidBlockSize;
using display_standards::KnownTiming;
using display_standards::LineFrequencyHz;
using display_standards::RangeLimits;
using display_standards::ReadEdid;
using display_standards::ReadEdidInput;
using display_standards::RefreshMillihertz;
using display_standards::RemoveEdidTimings;
using display_standards::SetEdidName;
using display_standards::SetEdidRanges;
using display_standards::TimingMethod;
using display_standards::TimingMethodName;
using display_standards::ToTiming;
using display_standards::VideoFormats;

// An EDID is at most 256 blocks; a hex dump of one, with edid-decode's text around it, stays
// far below this.
constexpr std::size_t kMostInputBytes = 4u << 20;

struct EditOptions {
    std::string in, out, format = "bin", method = "dmt";
    std::vector<std::vector<std::string>> add, remove;
    std::vector<std::string> add_timing;
    std::string ranges, name;
    bool name_given = false;
    int max_clock = 0;
    std::vector<int> drop;
};

std::optional<std::string> ReadBounded(const std::string& file, std::string& error) {
    std::ifstream stream;
    std::istream* in = &std::cin;
    if (file != "-") {
        stream.open(file, std::ios::binary);
        if (!stream) {
            error = "cannot read " + file;
            return std::nullopt;
        }
        in = &stream;
    }
    // In pieces, up to one byte past the limit: a larger input is refused without being read
    // whole.
    std::string text;
    char piece[1 << 16];
    while (text.size() <= kMostInputBytes && in->read(piece, sizeof piece).gcount() > 0)
        text.append(piece, static_cast<std::size_t>(in->gcount()));
    if (in->bad()) {
        error = "cannot read " + file;
        return std::nullopt;
    }
    if (text.size() > kMostInputBytes) {
        error = file + " is larger than the " + std::to_string(kMostInputBytes >> 20) +
                " MB an EDID or its hex dump can be";
        return std::nullopt;
    }
    return text;
}

std::optional<int> Whole(const std::string& text, int low, int high) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < low || v > high) return std::nullopt;
    return static_cast<int>(v);
}

// "H1-H2,V1-V2" in whole kHz and Hz.
std::optional<EdidRanges> ReadRanges(const std::string& text, int max_clock) {
    int h1, h2, v1, v2;
    char tail;
    if (std::sscanf(text.c_str(), "%d-%d,%d-%d%c", &h1, &h2, &v1, &v2, &tail) != 4)
        return std::nullopt;
    return EdidRanges{h1, h2, v1, v2, max_clock};
}

// The timing of W H HZ: with --method dmt the published one, the DMT mode of that size and
// nominal refresh or else the CTA-861 video format, and CVT's without either; or the formula
// named.
std::optional<display_standards::Timing> NewTiming(int w, int h, double hz,
                                                   const std::string& method, std::string& source) {
    if (method == "dmt") {
        for (const KnownTiming& k : DmtTimings())
            if (!k.interlaced && k.width == w && k.height == h && k.refresh_hz == hz) {
                source = k.source;
                return ToTiming(k);
            }
        for (const KnownTiming& k : VideoFormats())
            if (!k.interlaced && k.width == w && k.height == h && k.refresh_hz == hz) {
                source = "CTA-861";
                return ToTiming(k);
            }
        source = TimingMethodName(TimingMethod::kCvt);
        return GenerateTiming(w, h, hz, TimingMethod::kCvt);
    }
    static const std::pair<const char*, TimingMethod> kMethods[] = {
        {"cvt", TimingMethod::kCvt},
        {"cvt-rb", TimingMethod::kCvtRb},
        {"cvt-rb2", TimingMethod::kCvtRb2},
        {"gtf", TimingMethod::kGtf},
    };
    for (const auto& [word, m] : kMethods)
        if (method == word) {
            source = TimingMethodName(m);
            return GenerateTiming(w, h, hz, m);
        }
    return std::nullopt;
}

// Why the monitor's range limits do not take the timing, or empty (also without range limits).
std::string OutsideRanges(const EdidBytes& edid, const display_standards::Timing& t) {
    const EdidReadResult read = ReadEdid(edid);
    if (!read.edid || !read.edid->range) return "";
    const RangeLimits& r = *read.edid->range;
    const display_standards::RangeCheck check =
        display_standards::CheckRanges(display_standards::RangesOf(r), t);
    if (check.takes()) return "";
    if (check.clock_too_high)
        return Format("its pixel clock %s MHz is above the range limits' %d MHz",
                      ThousandthsText(t.pixel_khz).c_str(), r.max_clock_mhz);
    return Format("%s kHz, %s Hz lies outside the range limits %d-%d kHz, %d-%d Hz",
                  ThousandthsText(check.line_hz).c_str(),
                  ThousandthsText(check.refresh_millihertz).c_str(), r.h_min_khz, r.h_max_khz,
                  r.v_min_hz, r.v_max_hz);
}

int Fail(const ToolOptions& options, const std::string& message, int code) {
    PrintToolError(options, "monitor edit: " + message);
    return code;
}

int RunMonitorEdit(const ToolOptions& options, const EditOptions& o) {
    // What was changed is told on standard output, unless the EDID goes there.
    std::ostream& told = o.out == "-" ? std::cerr : std::cout;
    std::string error;
    const auto content = ReadBounded(o.in, error);
    if (!content) return Fail(options, error, kExitUsage);
    const EdidInput input = ReadEdidInput(*content);
    if (!input.error.empty()) return Fail(options, o.in + ": " + input.error, kExitUsage);
    const EdidReadResult read = ReadEdid(input.bytes);
    if (!read.edid) return Fail(options, o.in + ": " + read.error, kExitUsage);
    if (input.bytes.size() < kEdidBlockSize || input.bytes[0] != 0x00 || input.bytes[1] != 0xFF)
        return Fail(options,
                    o.in +
                        ": a DisplayID structure without an EDID base block is not "
                        "edited",
                    kExitUsage);
    EdidBytes edid(input.bytes.begin(),
                   input.bytes.begin() +
                       static_cast<long>(input.bytes.size() / kEdidBlockSize * kEdidBlockSize));
    std::vector<int> drop = o.drop;
    std::sort(drop.rbegin(), drop.rend());  // the highest first: the numbers are the input's
    for (int n : drop) {
        if (!DropEdidBlock(edid, n, error)) return Fail(options, error, kExitUsage);
        told << "dropped block " << n << "\n";
    }
    if (o.name_given && !SetEdidName(edid, o.name, error)) return Fail(options, error, kExitUsage);
    if (!o.ranges.empty() || o.max_clock > 0) {
        std::optional<EdidRanges> r;
        if (!o.ranges.empty()) {
            r = ReadRanges(o.ranges, o.max_clock);
            if (!r)
                return Fail(options,
                            "--ranges takes H1-H2,V1-V2 in whole kHz and Hz: \"" + o.ranges + "\"",
                            kExitUsage);
        } else {
            const EdidReadResult now = ReadEdid(edid);
            if (!now.edid || !now.edid->range)
                return Fail(options, "--max-clock needs range limits: give --ranges as well",
                            kExitUsage);
            const RangeLimits& k = *now.edid->range;
            r = EdidRanges{k.h_min_khz, k.h_max_khz, k.v_min_hz, k.v_max_hz, o.max_clock};
        }
        if (!SetEdidRanges(edid, *r, error)) return Fail(options, error, kExitUsage);
    }
    for (const auto& words : o.remove) {
        const auto w = Whole(words[0], 1, 65535), h = Whole(words[1], 1, 65535);
        const auto hz = words.size() > 2 ? Whole(words[2], 1, 1000) : std::optional<int>();
        if (!w || !h || (words.size() > 2 && !hz))
            return Fail(options, "--remove takes W H [HZ] in whole numbers", kExitUsage);
        const auto removed = RemoveEdidTimings(edid, *w, *h, hz);
        if (removed.empty())
            return Fail(options,
                        Format("the EDID lists no %d x %d timing%s", *w, *h,
                               hz ? Format(" at %d Hz", *hz).c_str() : ""),
                        kExitNotFound);
        for (const std::string& what : removed) told << "removed " << what << "\n";
    }
    std::vector<std::pair<display_standards::Timing, std::string>> additions;
    for (const auto& words : o.add) {
        const auto w = Whole(words[0], 1, 65535), h = Whole(words[1], 1, 65535);
        char* end = nullptr;
        const double hz = std::strtod(words[2].c_str(), &end);
        if (!w || !h || *end != '\0' || !(hz > 0 && hz <= 1000))
            return Fail(options, "--add takes W H HZ (HZ above 0, at most 1000)", kExitUsage);
        std::string source;
        const auto t = NewTiming(*w, *h, hz, o.method, source);
        if (!t)
            return Fail(options,
                        source.empty() ? "--method is dmt, cvt, cvt-rb, cvt-rb2 or gtf"
                                       : source + " gives no timing of " + words[0] + " x " +
                                             words[1] + " at " + words[2] + " Hz",
                        kExitUsage);
        additions.push_back(
            {*t, source + " " + words[0] + "x" + words[1] + " at " + words[2] + " Hz"});
    }
    // The machine gives the sections of --add-timing, and with --machine its card is asked
    // whether it drives each timing added.
    std::unique_ptr<MachineSession> session;
    const bool card_check = !options.machine_dir.empty() && !additions.empty();
    if (!o.add_timing.empty() || card_check) {
        session = MachineSession::OpenForReading(options, std::cerr);
        if (!session) return kExitNotFound;
        for (const std::string& name : o.add_timing) {
            const auto t = SectionTiming(session->lib(), name);
            if (!t)
                return Fail(options,
                            "the machine's TIMING.INI has no section [" + name +
                                "] the library reads as a timing",
                            kExitNotFound);
            additions.push_back({*t, "[" + name + "]"});
        }
    }
    for (const auto& [t, source] : additions) {
        if (const std::string outside = OutsideRanges(edid, t); !outside.empty())
            return Fail(
                options,
                source + ": " + outside + "; widen them with --ranges (and --max-clock) to add it",
                kExitNotFound);
        if (!options.machine_dir.empty()) {
            vidsyn::LibraryState& lib = session->lib();
            const CardDrive drive = CardDrivesTiming(lib, lib.monitor_profile, t, 8);
            if (!drive.why_not.empty())
                return Fail(options,
                            source + ": the machine's card does not drive it: " + drive.why_not,
                            kExitNotFound);
        }
        std::string where;
        if (!AddEdidTiming(edid, t, where, error))
            return Fail(options, source + ": " + error, kExitNotFound);
        if (t.pixel_khz % 10 != 0 && where.find("VIC") == std::string::npos)
            std::cerr << "vidsyn: monitor edit: " << source << ": the pixel clock "
                      << ThousandthsText(t.pixel_khz) << " MHz is written as "
                      << ThousandthsText((t.pixel_khz + 5) / 10 * 10)
                      << " MHz, the 10 kHz steps of an EDID\n";
        told << "added " << source << " as " << where << "\n";
    }
    return WriteEdidFile(options, "monitor edit", edid, *ReadEdidFileFormat(o.format), o.out);
}

}  // namespace

void DefineMonitorEditCommand(CLI::App& command, ToolOptions& options, int* exit_code) {
    auto o = std::make_shared<EditOptions>();
    command
        .add_option("IN", o->in,
                    "the EDID to edit (binary, hex dump or edid-decode's output; "
                    "- for standard input)")
        ->required();
    command.add_option("--add", o->add, "add a timing of W H HZ (a DMT mode, else CVT's)")
        ->expected(3)
        ->type_name("W H HZ");
    command.add_option("--method", o->method,
                       "how --add works the timing out: dmt (the DMT mode when there is one, "
                       "else CVT), cvt, cvt-rb, cvt-rb2, gtf");
    command.add_option("--add-timing", o->add_timing,
                       "add the timing of the machine's TIMING.INI section (1024,768,8)");
    command
        .add_option("--remove", o->remove,
                    "remove every timing of W H (and refresh HZ) from every block")
        ->expected(2, 3)
        ->type_name("W H [HZ]");
    command.add_option("--ranges", o->ranges,
                       "the range limits H1-H2,V1-V2 in kHz and Hz (30-83,56-75)");
    command
        .add_option("--max-clock", o->max_clock,
                    "the range limits' maximum pixel clock in MHz (rounded up to 10)")
        ->check(CLI::Range(1, 2550));
    command.add_option("--name", o->name, "the monitor name (at most 13 characters)")
        ->each([o](const std::string&) { o->name_given = true; });
    command.add_option("--drop-block", o->drop, "remove extension block N (1 is the first)");
    command.add_option("-o,--output", o->out, "the file to write (- for standard output)")
        ->required();
    command
        .add_option(
            "--format", o->format,
            "bin (the EDID itself), hex (a hex dump), inf (a Windows monitor .inf with the EDID "
            "override), reg (a .reg of the override)")
        ->check(CLI::IsMember({"bin", "hex", "inf", "reg"}));
    command.callback([o, &options, exit_code] { *exit_code = RunMonitorEdit(options, *o); });
}

}  // namespace vidsyn_tool
