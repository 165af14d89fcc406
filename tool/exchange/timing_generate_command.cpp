// "vidsyn timing generate": a timing from the VESA formulas (CVT, CVT reduced blanking v1 and
// v2, GTF) or from the DMT and CTA-861 tables, as a TIMING.INI section, with what the
// machine's card and monitor make of it, and with --install added to the machine's
// TIMING.INI.
#include <CLI/CLI.hpp>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "display_standards/known_timings.h"
#include "display_standards/modeline.h"
#include "display_standards/timing_formulas.h"
#include "display_standards/video_formats.h"
#include "simpc/folder_lock.h"
#include "simpc/machine_config.h"
#include "tool/base/frequency_text.h"
#include "tool/base/tool_context.h"
#include "tool/exchange/clock_choice.h"
#include "tool/exchange/exchange_text.h"
#include "tool/exchange/fit_timing.h"
#include "tool/exchange/machine_folder_write.h"
#include "tool/exchange/mode1_value.h"
#include "tool/exchange/mode_install.h"
#include "tool/exchange/monitor_install.h"
#include "tool/exchange/monitor_profile.h"
#include "tool/exchange/monitor_reach.h"
#include "tool/exchange/timing_input.h"
#include "tool/exchange/timing_section.h"
#include "tool/machine/machine_session.h"
#include "vidsyn/profile/profile_locations.h"
#include "vidsyn/profile/profile_reader.h"
#include "vidsyn/records/library_state.h"

namespace vidsyn_tool {

namespace {

enum class GenerateForm { kSection, kModeline, kFbMode, kXrandr };

struct GenerateOptions {
    std::vector<std::string> size;  // W H HZ
    std::string method = "cvt";
    std::string dmt, vic;
    GenerateForm form = GenerateForm::kSection;
    bool install = false;
    bool fit = false;  // --fit: inside the machine's monitor's ranges
};

struct Generated {
    display_standards::Timing timing;
    std::string source;       // "CVT 1920x1080 at 60 Hz", "DMT 0x52", "CTA-861 VIC 16"
    std::string xrandr_name;  // "1920x1080_60.00"
};

// What went wrong: the message and the exit code.
struct Refusal {
    std::string message;
    int exit_code = kExitUsage;
};

// A whole number written in decimal digits only, 1 to the largest a TIMING.INI field holds.
std::optional<int> ParseSize(const std::string& text) {
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int n = std::atoi(text.c_str());
    if (n < 1 || n > kLargestTimingField) return std::nullopt;
    return n;
}

// A refresh in Hz: digits with at most one decimal point, above 0 and at most 1000.
std::optional<double> ParseRefresh(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos ||
        text.find('.') != text.rfind('.') || text == ".")
        return std::nullopt;
    const double hz = std::strtod(text.c_str(), nullptr);
    if (!(hz > 0) || hz > 1000) return std::nullopt;
    return hz;
}

// A table identifier, decimal or 0x hexadecimal.
std::optional<int> ParseIdentifier(const std::string& text) {
    const bool hex = text.size() > 2 && (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0);
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty() || digits.size() > 4 ||
        digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") !=
            std::string::npos)
        return std::nullopt;
    return static_cast<int>(std::strtol(digits.c_str(), nullptr, hex ? 16 : 10));
}

std::string XrandrName(const display_standards::Timing& t) {
    return Format("%dx%d_%.2f", t.h_disp, t.v_disp,
                  display_standards::RefreshMillihertz(t) / 1000.0);
}

std::optional<Generated> FromTable(const display_standards::KnownTiming& k,
                                   const std::string& source, Refusal& why) {
    if (k.interlaced) {
        why = {source + " (" + std::to_string(k.width) + "x" + std::to_string(k.height) +
                   "i) is interlaced; a TIMING.INI section cannot hold an interlaced timing, "
                   "and the library programs only progressive modes",
               kExitNotFound};
        return std::nullopt;
    }
    Generated g{display_standards::ToTiming(k), source, ""};
    g.xrandr_name = XrandrName(g.timing);
    return g;
}

// A height or refresh written with a trailing "i" ("480i", "59.94i") asks for an interlaced
// timing.
bool Interlaced(const std::string& text) {
    return text.size() > 1 && (text.back() == 'i' || text.back() == 'I');
}

// fit: the monitor's ranges for --fit (null without --fit).
std::optional<Generated> Generate(const GenerateOptions& o, Refusal& why, const MonitorRange* fit) {
    const int ways = !o.size.empty() + !o.dmt.empty() + !o.vic.empty();
    if (ways != 1) {
        why = {"give W H HZ, --dmt ID or --vic N, one of them"};
        return std::nullopt;
    }
    if (!o.dmt.empty()) {
        const auto id = ParseIdentifier(o.dmt);
        if (!id || *id < 1 || *id > 0x58) {
            why = {"\"" + o.dmt + "\" is no DMT identifier (0x01 to 0x58)"};
            return std::nullopt;
        }
        const std::string source = Format("DMT 0x%02x", *id);
        for (const display_standards::KnownTiming& k : display_standards::DmtTimings())
            if (source == k.source) return FromTable(k, source, why);
        why = {"the DMT table holds no " + source, kExitNotFound};
        return std::nullopt;
    }
    if (!o.vic.empty()) {
        const auto vic = ParseIdentifier(o.vic);
        if (!vic || *vic < 1 || (*vic > 127 && *vic < 193) || *vic > 219) {
            why = {"\"" + o.vic + "\" is no CTA-861 VIC (1 to 127, 193 to 219)"};
            return std::nullopt;
        }
        const std::string source = "CTA-861 VIC " + std::to_string(*vic);
        if (const display_standards::KnownTiming* k = display_standards::FindVideoFormat(*vic))
            return FromTable(*k, source, why);
        why = {"the video format table holds no VIC " + std::to_string(*vic), kExitNotFound};
        return std::nullopt;
    }
    if (o.size.size() != 3) {
        why = {"W H HZ are three numbers: width, height and refresh (1920 1080 60)"};
        return std::nullopt;
    }
    if (Interlaced(o.size[1]) || Interlaced(o.size[2])) {
        why = {"\"" + o.size[Interlaced(o.size[1]) ? 1 : 2] +
                   "\" asks for an interlaced timing; the library programs only progressive "
                   "modes (give the height and refresh without \"i\")",
               kExitNotFound};
        return std::nullopt;
    }
    const auto width = ParseSize(o.size[0]), height = ParseSize(o.size[1]);
    const auto hz = ParseRefresh(o.size[2]);
    if (!width || !height) {
        why = {"\"" + o.size[!width ? 0 : 1] + "\" is no " + (!width ? "width" : "height") +
               Format(" (a whole number of 1 to %d)", kLargestTimingField)};
        return std::nullopt;
    }
    if (!hz) {
        why = {"\"" + o.size[2] +
               "\" is no refresh (Hz above 0 and at most 1000, such as 60 or "
               "59.94)"};
        return std::nullopt;
    }
    if (fit) {
        const FitResult r = FitTiming(*width, *height, *hz, *fit);
        if (!r.timing) {
            why = {
                Format("no timing of %d x %d fits the monitor's %g-%g kHz and %g-%g Hz: ", *width,
                       *height, fit->h_min_khz, fit->h_max_khz, fit->v_min_hz, fit->v_max_hz) +
                    r.why,
                kExitNotFound};
            return std::nullopt;
        }
        const double got_hz = display_standards::RefreshMillihertz(*r.timing) / 1000.0;
        return Generated{
            *r.timing,
            Format("fit %dx%d at %s Hz into %g-%g kHz, %g-%g Hz", *width, *height,
                   o.size[2].c_str(), fit->h_min_khz, fit->h_max_khz, fit->v_min_hz, fit->v_max_hz),
            Format("%dx%d_%.2f", *width, *height, got_hz)};
    }
    static const std::pair<const char*, display_standards::TimingMethod> kMethods[] = {
        {"cvt", display_standards::TimingMethod::kCvt},
        {"cvt-rb", display_standards::TimingMethod::kCvtRb},
        {"cvt-rb2", display_standards::TimingMethod::kCvtRb2},
        {"gtf", display_standards::TimingMethod::kGtf},
    };
    for (const auto& [word, method] : kMethods) {
        if (o.method != word) continue;
        const auto t = display_standards::GenerateTiming(*width, *height, *hz, method);
        if (!t) {
            why = {Format(
                "%s gives no timing of %d x %d at %s Hz that a TIMING.INI section "
                "holds",
                display_standards::TimingMethodName(method), *width, *height, o.size[2].c_str())};
            return std::nullopt;
        }
        return Generated{*t,
                         Format("%s %dx%d at %s Hz", display_standards::TimingMethodName(method),
                                *width, *height, o.size[2].c_str()),
                         Format("%dx%d_%.2f", t->h_disp, t->v_disp, *hz)};
    }
    why = {"--method is cvt, cvt-rb, cvt-rb2 or gtf"};
    return std::nullopt;
}

std::string SectionName(const display_standards::Timing& t) {
    return std::to_string(t.h_disp) + "," + std::to_string(t.v_disp) + ",8";
}

std::string XrandrLine(const Generated& g) {
    return display_standards::FormatXrandrNewMode(g.timing, g.xrandr_name);
}

// What the machine makes of the timing: the nearest clock the card's synthesizer gives, and
// whether the monitor's MaxResolution and Mode1 ranges take the timing.
struct MachineView {
    ClockChoice clock;
    std::string pll;
    bool monitor_accepts = true;
    std::vector<std::string> monitor_notes;
    std::string monitor_name;
};

MachineView ViewOnMachine(MachineSession& session, const display_standards::Timing& t) {
    MachineView v;
    const double mhz = t.pixel_khz / 1000.0;
    v.clock = ClosestPixelClock(mhz);
    v.pll = PllValue(mhz, v.clock);
    const vidsyn::DisplayProfile& profile = session.lib().monitor_profile;
    v.monitor_name = profile.monitor_name;
    if (t.h_disp > profile.max_width || t.v_disp > profile.max_height) {
        v.monitor_accepts = false;
        v.monitor_notes.push_back(Format("larger than the monitor's MaxResolution %u x %u",
                                         profile.max_width, profile.max_height));
    }
    std::string error;
    const auto place = FindMonitorPlace(session.pc(), error);
    const std::optional<std::string> mode1 =
        place ? ReadMonitorEntries(session.pc(), *place).mode1 : std::nullopt;
    if (!mode1) {
        v.monitor_notes.push_back("the registry gives no Mode1: the frequencies are not checked");
        return v;
    }
    const Mode1Frequencies mode1_ranges = ReadMode1Frequencies(*mode1);
    const auto& h = mode1_ranges.horizontal;
    const auto& r = mode1_ranges.vertical;
    const display_standards::RangeCheck check =
        display_standards::CheckRanges(mode1_ranges.ranges, t);
    const double khz = check.line_hz / 1000.0, hz = check.refresh_millihertz / 1000.0;
    if (check.line_too_low || check.line_too_high) {
        v.monitor_accepts = false;
        v.monitor_notes.push_back(
            Format("line frequency %.3f kHz outside Mode1's %g-%g kHz", khz, h->low, h->high));
    }
    if (check.refresh_too_low || check.refresh_too_high) {
        v.monitor_accepts = false;
        v.monitor_notes.push_back(
            Format("refresh %.3f Hz outside Mode1's %g-%g Hz", hz, r->low, r->high));
    }
    if (!h || !r) v.monitor_notes.push_back("Mode1 \"" + *mode1 + "\" gives no ranges to check");
    return v;
}

// Adds the section to the machine's TIMING.INI under the folder's write lock, in the file's
// own line ends (an existing section of the name is left as it is), then the mode to the card
// file and to the machine's monitor's list in MONITOR.INI where the monitor takes it and the
// card drives it.
int InstallSection(MachineSession& session, const std::string& name, const std::string& section,
                   const Generated& generated, const MachineView& view, std::ostream& out,
                   std::ostream& errors, InstallOutcome& outcome) {
    const simpc::FolderLock lock(session.folder(), simpc::kWriteLockFileName, /*wait=*/true);
    if (!lock.held()) {
        errors << "vidsyn: timing generate: " << lock.file().string() << " " << lock.problem()
               << "; nothing was written\n";
        return kExitNotFound;
    }
    const auto place = FindTimingFile(session, "timing generate", errors);
    if (!place) return kExitNotFound;
    const std::string& dos_path = place->dos_path;
    const std::filesystem::path& host = place->host;
    std::string old_text;
    simpc::ReadWholeFile(host, old_text);
    std::vector<std::string> added, kept;
    const std::string text = WithSections(old_text, {{name, section}}, added, kept);
    if (!kept.empty()) {
        errors << "vidsyn: timing generate: " << dos_path << " already has [" << name
               << "]; it was left as it is\n";
        return kExitNotFound;
    }
    std::string error;
    if (ReplaceFileContent(host, text, error) != Replacement::kReplaced) {
        errors << "vidsyn: timing generate: " << error << "\n";
        return kExitNotFound;
    }
    out << dos_path << ": added " << name << "\n";
    // A mode the monitor does not take is not offered: set would program it.
    if (!view.monitor_accepts) {
        std::string why = "the monitor does not accept it";
        for (std::size_t i = 0; i < view.monitor_notes.size(); ++i)
            why += (i == 0 ? ": " : "; ") + view.monitor_notes[i];
        out << "left out of the card file and MONITOR.INI: " << why << "\n";
        outcome.left_out.emplace(name, why);
        return kExitOk;
    }
    return InstallModes(session, {{name, generated.source, generated.timing, true}},
                        CurrentMonitorListPlace(session), "timing generate", out, errors, outcome);
}

// What the library, started afresh on the folder, makes of the installed section.
std::vector<TimingReach> ReachOfInstalled(const ToolOptions& options, const std::string& name,
                                          const Generated& generated,
                                          const InstallOutcome& outcome) {
    auto session = MachineSession::Open(options, std::cerr);
    if (!session) return {};
    MonitorProfile profile;
    profile.timings.push_back({name, generated.source, generated.timing, true});
    return ReachOfTimings(*session, profile, outcome.left_out);
}

// The ranges --fit puts a timing in: the machine's monitor's Mode1 in the registry, else its
// MONITOR.INI limits with the refresh the library allows around the wish (90 % to 110 %).
std::optional<MonitorRange> MachineRange(MachineSession& session, const GenerateOptions& o,
                                         std::string& why) {
    std::string error;
    const auto place = FindMonitorPlace(session.pc(), error);
    const std::optional<std::string> mode1 =
        place ? ReadMonitorEntries(session.pc(), *place).mode1 : std::nullopt;
    if (mode1) {
        const std::size_t comma = mode1->find(',');
        const auto h = ReadMode1Range(mode1->substr(0, comma));
        const std::string rest = comma == std::string::npos ? "" : mode1->substr(comma + 1);
        const auto v = ReadMode1Range(rest.substr(0, rest.find(',')));
        if (h && v) return MonitorRange{h->low, h->high, v->low, v->high};
    }
    vidsyn::LibraryState& lib = session.lib();
    const auto limit = [&](const char* key) {
        char value[40];
        const char* path = vidsyn::profile::ProfileFilePath(
            lib, lib.monitor_profile, vidsyn::profile::ProfileFile::kMonitorFile, nullptr);
        vidsyn::profile::ProfileGetString(lib, lib.monitor_profile.monitor_name, key, "", value,
                                          sizeof value, path);
        return std::atof(value);
    };
    const double low = limit("minKHz"), high = limit("maxKHz");
    const double hz = o.size.size() == 3 ? std::atof(o.size[2].c_str()) : 0;
    if (low > 0 && high >= low && hz > 0) return MonitorRange{low, high, hz * 0.9, hz * 1.1};
    why = "the machine's monitor \"" + std::string(lib.monitor_profile.monitor_name) +
          "\" gives no ranges to fit: no Mode1 in the registry and no minKHz and maxKHz in "
          "MONITOR.INI";
    return std::nullopt;
}

int RunGenerate(const ToolOptions& options, const GenerateOptions& o) {
    Refusal why;
    std::unique_ptr<MachineSession> session;
    std::optional<MonitorRange> range;
    if (o.fit) {
        if (o.size.empty() || !o.dmt.empty() || !o.vic.empty()) {
            PrintToolError(options, "timing generate: --fit takes W H HZ, not --dmt or --vic");
            return kExitUsage;
        }
        session = MachineSession::OpenForReading(options, std::cerr);
        if (!session) return kExitNotFound;
        std::string no_range;
        range = MachineRange(*session, o, no_range);
        if (!range) {
            PrintToolError(options, "timing generate: " + no_range);
            return kExitNotFound;
        }
    }
    const auto generated = Generate(o, why, range ? &*range : nullptr);
    if (!generated) {
        PrintToolError(options, "timing generate: " + why.message);
        return why.exit_code;
    }
    if (o.install && options.machine_dir.empty()) {
        PrintToolError(options, "timing generate: --install needs --machine DIR");
        return kExitUsage;
    }
    const display_standards::Timing& t = generated->timing;
    const std::string name = SectionName(t);
    const std::string section = FormatTimingSection(name, t);
    std::string form_key, form_text;
    switch (o.form) {
        case GenerateForm::kSection:
            break;
        case GenerateForm::kModeline:
            form_key = "modeline", form_text = display_standards::FormatModeline(t);
            break;
        case GenerateForm::kFbMode:
            form_key = "fbmode", form_text = display_standards::FormatFbMode(t, 8);
            break;
        case GenerateForm::kXrandr:
            form_key = "xrandr", form_text = XrandrLine(*generated);
            break;
    }
    // Without --install nothing is written: the machine is read where it lies (--install
    // needs --machine, so the bundled example is never written).
    if (!session) session = MachineSession::OpenForReading(options, std::cerr);
    if (!session) return kExitNotFound;
    const MachineView view = ViewOnMachine(*session, t);
    nlohmann::ordered_json json{{"name", name}, {"section", section}};
    json["source"] = generated->source;
    if (!form_key.empty()) json[form_key] = form_text;
    json["card_clock"] = {{"mhz", std::round(view.clock.mhz * 1000) / 1000},
                          {"error_percent", std::round(view.clock.error_percent * 1000) / 1000},
                          {"pll", view.pll}};
    json["monitor"] = {{"name", view.monitor_name},
                       {"accepts", view.monitor_accepts},
                       {"notes", view.monitor_notes}};
    std::ostream& report = options.json ? std::cerr : std::cout;
    int status = kExitOk;
    InstallOutcome outcome;
    if (o.install)
        status =
            InstallSection(*session, name, section, *generated, view, report, std::cerr, outcome);
    session.reset();  // the library is started again on the folder for the report below
    if (o.install && status == kExitOk) {
        const auto reach = ReachOfInstalled(options, name, *generated, outcome);
        if (!reach.empty()) json["install"] = ReachJson(reach)[0];
        if (!options.json) report << ReachText(reach);
    }
    if (options.json) {
        std::cout << json.dump(2) << "\n";
        return status;
    }
    if (!form_key.empty()) {
        std::cout << form_text;
        return status;
    }
    std::cout << "; " << generated->source << "\n" << section;
    std::cout << Format(
        "; the card's clock synthesizer comes closest with %.3f MHz (%+.3f %%): "
        "pll=%s\n",
        view.clock.mhz, view.clock.error_percent, view.pll.c_str());
    std::cout << "; the monitor \"" << view.monitor_name << "\" "
              << (view.monitor_accepts ? "accepts it" : "does not accept it");
    for (std::size_t i = 0; i < view.monitor_notes.size(); ++i)
        std::cout << (i == 0 ? ": " : "; ") << view.monitor_notes[i];
    std::cout << "\n";
    return status;
}

}  // namespace

void DefineTimingGenerateCommand(CLI::App& generate, ToolOptions& options, int* exit_code) {
    auto o = std::make_shared<GenerateOptions>();
    // Three positionals of their own, so that the help names each (W H HZ) as it is typed.
    auto words = std::make_shared<std::array<std::string, 3>>();
    generate.add_option("W", (*words)[0], "the width in pixels (1920)");
    generate.add_option("H", (*words)[1], "the height in lines (1080)");
    generate.add_option("HZ", (*words)[2], "the refresh in Hz (60, or 59.94)");

    generate.add_option("--method", o->method,
                        "cvt (default), cvt-rb (reduced blanking), cvt-rb2 (reduced blanking "
                        "v2) or gtf");
    generate.add_option("--dmt", o->dmt, "the VESA DMT mode of this identifier (0x52 or 82)");
    generate.add_option("--vic", o->vic, "the CTA-861 video format of this VIC");
    generate.add_flag("--json", options.json, "print the section and the machine's view as JSON");
    auto* modeline = generate.add_flag_callback(
        "--modeline", [o] { o->form = GenerateForm::kModeline; }, "print an X11 modeline");
    auto* fbmode = generate.add_flag_callback(
        "--fbmode", [o] { o->form = GenerateForm::kFbMode; }, "print an /etc/fb.modes entry");
    auto* xrandr = generate.add_flag_callback(
        "--xrandr", [o] { o->form = GenerateForm::kXrandr; }, "print the xrandr --newmode line");
    modeline->excludes(fbmode)->excludes(xrandr);
    fbmode->excludes(xrandr);
    generate.add_flag("--fit", o->fit,
                      "the timing that puts W H HZ inside the machine's monitor's ranges (line "
                      "frequency first, then refresh), down to a TV's 15 kHz");
    generate.add_flag("--install", o->install,
                      "add the section to the machine's TIMING.INI (needs --machine) and say "
                      "whether the library's mode table reaches it");
    generate.callback([&generate, &options, exit_code, o, words] {
        // A word past HZ falls through to the NAME of timing.
        if (const CLI::Option* name = generate.get_parent()->get_option_no_throw("NAME");
            name != nullptr && name->count() > 0)
            throw CLI::ExtrasError("timing generate", name->results());
        o->size.clear();
        for (const std::string& word : *words)
            if (!word.empty()) o->size.push_back(word);
        *exit_code = RunGenerate(options, *o);
    });
}

}  // namespace vidsyn_tool
