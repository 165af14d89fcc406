// "vidsyn timing NAME --modeline|--fbmode" and "vidsyn timing import": the mode's timing is
// read with the library's own reader (the base record and the "MHz" key of TIMING.INI), so
// what comes out is what a mode set would program before any adjustment.
#include "tool/exchange/modeline_commands.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "display_standards/modeline.h"
#include "display_standards/text.h"
#include "tool/exchange/timing_input.h"
#include "tool/exchange/timing_section.h"
#include "vidsyn/config/timing_reader.h"
#include "vidsyn/profile/profile_locations.h"
#include "vidsyn/profile/profile_reader.h"
#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/records/display_profile.h"
#include "vidsyn/records/library_state.h"

namespace vidsyn_tool {

namespace {

using vidsyn::DisplayProfile;
using vidsyn::LibraryState;

// The pixel clock of the current mode in kHz ("MHz" of TIMING.INI); 0 when not given.
std::uint32_t PixelClockKhz(LibraryState& lib, DisplayProfile& profile) {
    char value[vidsyn::kSectionBufferSize];
    const char* path = vidsyn::profile::ProfileFilePath(
        lib, profile, vidsyn::profile::ProfileFile::kTimingFile, nullptr);
    if (vidsyn::profile::ProfileGetString(lib, vidsyn::CurrentModeName(profile), "MHz", "", value,
                                          sizeof value, path) == 0)
        return 0;
    const std::int32_t khz = vidsyn::profile::ParseNumber(lib, value, 0);
    return khz > 0 ? static_cast<std::uint32_t>(khz) : 0;
}

// The longest standard input read: timings are a few lines each, and a whole decoding pasted
// in is some kilobytes.
constexpr std::size_t kLargestTimingInput = 4 * 1024 * 1024;

// A section name as the library reads one (three numbers), when it names a mode of a depth
// the library knows.
struct SectionName {
    // Filled in even when the depth is not known, so check depth_known before relying on the size.
    std::int32_t width = 0, height = 0;
    bool depth_known = false;
};

SectionName ReadSectionName(const std::string& name) {
    // The first call starts on the name, and the calls with a null pointer go on from where the
    // last one stopped. Their order therefore decides which number is width, height and depth:
    // "640,480,8" gives 640, 480 and 8.
    static LibraryState scratch;  // only its number scan position is used
    SectionName n;
    n.width = vidsyn::profile::ParseNumber(scratch, name.c_str(), 0);
    n.height = vidsyn::profile::ParseNumber(scratch, nullptr, 0);
    const std::int32_t bpp = vidsyn::profile::ParseNumber(scratch, nullptr, 0);
    n.depth_known = bpp == 4 || bpp == 8 || bpp == 15 || bpp == 16 || bpp == 24 || bpp == 32;
    return n;
}

std::string DefaultName(const display_standards::Timing& t) {
    return std::to_string(t.h_disp) + "," + std::to_string(t.v_disp) + ",8";
}

std::string Describe(const ImportedTiming& t) {
    return (t.label.empty() ? std::string("the timing") : "\"" + t.label + "\"") + " of line " +
           std::to_string(t.line) + " (" + std::to_string(t.timing.h_disp) + " x " +
           std::to_string(t.timing.v_disp) + ")";
}

// The timing that a given section name picks: the one of the name's size. Prints why none
// is picked and returns null when the name is no mode's name, or when no timing or more than
// one has that size.
const ImportedTiming* PickByName(const std::string& given, const std::vector<ImportedTiming>& all,
                                 std::ostream& errors) {
    const SectionName n = ReadSectionName(given);
    std::vector<const ImportedTiming*> sized;
    for (const ImportedTiming& t : all)
        if (t.timing.h_disp == n.width && t.timing.v_disp == n.height) sized.push_back(&t);
    if (n.depth_known && sized.size() == 1) return sized[0];
    errors << "vidsyn: timing import: ";
    if (all.size() == 1) {
        const display_standards::Timing& t = all[0].timing;
        errors << "the name " << given << " does not describe a " << t.h_disp << " x " << t.v_disp
               << " mode of 4, 8, 15, 16, 24 or 32 bits per pixel (write it as " << DefaultName(t)
               << ")\n";
    } else if (!n.depth_known) {
        errors << "the name " << given
               << " does not name a mode of 4, 8, 15, 16, 24 or 32 bits per pixel\n";
    } else {
        errors << (sized.empty() ? "no timing of the input is " : "more than one timing is ")
               << n.width << " x " << n.height << "; the input holds:";
        for (const ImportedTiming& t : all) errors << "\n  " << Describe(t);
        errors << "\n";
    }
    return nullptr;
}

void PrintSections(const ToolOptions& options, const std::vector<const ImportedTiming*>& chosen,
                   const std::string& given_name) {
    // One timing prints as a bare section or one JSON object, several as a list or a JSON array,
    // so the shape of the JSON depends on how many were chosen. A given name reaches this function
    // only with a single timing.
    if (chosen.size() == 1) {
        const std::string name = given_name.empty() ? DefaultName(chosen[0]->timing) : given_name;
        const std::string section = FormatTimingSection(name, chosen[0]->timing);
        if (options.json)
            std::cout << nlohmann::ordered_json{{"name", name}, {"section", section}}.dump(2)
                      << "\n";
        else
            std::cout << section;
        return;
    }
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    std::map<std::string, int> names;
    for (const ImportedTiming* t : chosen) {
        const std::string name = DefaultName(t->timing);
        const std::string section = FormatTimingSection(name, t->timing);
        // Comparing with exactly 2 warns once per name, however many timings share it. The
        // sections are still all printed, and the warning goes to standard error so the output
        // stays usable as a file.
        if (++names[name] == 2)
            std::cerr << "vidsyn: timing import: more than one timing is named " << name
                      << "; TIMING.INI reads only the first section of a name\n";
        list.push_back(
            {{"name", name}, {"label", t->label}, {"line", t->line}, {"section", section}});
        // Each section follows a "; " line that tells where it came from, with a blank line
        // between sections but none before the first.
        if (!options.json)
            std::cout << (t == chosen[0] ? "" : "\n") << "; " << Describe(*t) << "\n" << section;
    }
    if (options.json) std::cout << list.dump(2) << "\n";
}

void PrintInputError(const InputError& e, const char* after) {
    std::cerr << "vidsyn: timing import: ";
    // A line of 0 marks an error without a position in the input.
    if (e.line > 0) std::cerr << "line " << e.line << ", column " << e.column << ": ";
    std::cerr << e.message << after << "\n";
}

int RunImport(const ToolOptions& options, const std::string& given_name) {
    std::string input;
    if (!display_standards::ReadAtMost(std::cin, kLargestTimingInput, input)) {
        PrintInputError({0, 0,
                         std::cin.bad() ? "standard input cannot be read"
                                        : display_standards::Format(
                                              "standard input is longer than %zu bytes, more "
                                              "than any list of timings; not read further",
                                              kLargestTimingInput),
                         false},
                        "");
        return kExitUsage;
    }
    const ImportResult result = ParseTimingInput(input);
    if (result.timings.empty()) {
        PrintInputError(result.error, "");
        return result.error.timing_fault ? kExitNotFound : kExitUsage;
    }
    for (const InputError& e : result.left_out) PrintInputError(e, "; left out");
    std::vector<const ImportedTiming*> chosen;
    if (given_name.empty()) {
        for (const ImportedTiming& t : result.timings) chosen.push_back(&t);
    } else {
        const ImportedTiming* picked = PickByName(given_name, result.timings, std::cerr);
        if (!picked) return kExitUsage;
        chosen.push_back(picked);
    }
    PrintSections(options, chosen, given_name);
    return kExitOk;
}

}  // namespace

display_standards::Timing TimingFromRecord(const vidsyn::TimingParams& r, std::uint32_t pixel_khz) {
    display_standards::Timing t;
    t.h_disp = r.h_disp, t.h_fp = r.h_fp, t.h_sync = r.h_sync, t.h_bp = r.h_bp;
    t.h_total = r.h_total;
    t.v_disp = r.v_disp, t.v_fp = r.v_fp, t.v_sync = r.v_sync, t.v_bp = r.v_bp;
    t.v_total = r.v_total;
    t.h_negative = r.h_sync_pol == 1;
    t.v_negative = r.v_sync_pol == 1;
    t.disp_skew = r.disp_skew, t.hor_skew = r.hor_skew;
    t.pixel_khz = pixel_khz;
    t.refresh_millihertz = r.hz;
    return t;
}

int PrintTimingExchange(LibraryState& lib, DisplayProfile& profile, ExchangeFormat format,
                        bool json, std::ostream& out, std::ostream& errors) {
    vidsyn::TimingParams base;
    vidsyn::TimingScale scale;
    vidsyn::config::ReadTimingParams(lib, profile, base, scale);
    const std::string name = vidsyn::CurrentModeName(profile);
    const display_standards::Timing t = TimingFromRecord(base, PixelClockKhz(lib, profile));
    std::string fault = display_standards::ModelineFault(t);
    if (t.pixel_khz == 0) fault = "TIMING.INI gives no MHz (pixel clock)";
    if (!fault.empty()) {
        errors << "vidsyn: mode " << name << ": " << fault << "; it has no "
               << (format == ExchangeFormat::kModeline ? "modeline" : "fb.modes entry") << "\n";
        return kExitNotFound;
    }
    const std::string text =
        format == ExchangeFormat::kModeline
            ? display_standards::FormatModeline(t)
            : display_standards::FormatFbMode(t, profile.modes[profile.cur_mode].bpp);
    if (json)
        out << nlohmann::ordered_json{{"name", name},
                                      {format == ExchangeFormat::kModeline ? "modeline" : "fbmode",
                                       text}}
                   .dump(2)
            << "\n";
    else
        out << text;
    return kExitOk;
}

// *format is written while the command line is parsed, so the pointer must stay valid until then.
// With neither flag it keeps the value the caller gave it, and excludes() makes giving both a
// parse error.
void AddExchangeOptions(CLI::App& timing, ExchangeFormat* format) {
    auto* modeline = timing.add_flag_callback(
        "--modeline", [format] { *format = ExchangeFormat::kModeline; },
        "print the mode's timing as an X11 modeline");
    auto* fbmode = timing.add_flag_callback(
        "--fbmode", [format] { *format = ExchangeFormat::kFbMode; },
        "print the mode's timing as an /etc/fb.modes entry");
    modeline->excludes(fbmode);
}

void DefineTimingImportCommand(CLI::App& import, ToolOptions& options, int* exit_code) {
    // The option writes into this string during parsing, after this function has returned. The
    // callback's copy of the shared pointer keeps it alive until then; options and *exit_code are
    // not owned here and must outlive the parse.
    auto name = std::make_shared<std::string>();
    import.add_option("--name", *name,
                      "the section name, width,height,bits per pixel (default: width,height,8); "
                      "picks the one timing of that size when the input holds several");
    import.add_flag("--json", options.json, "print the section as JSON");
    import.callback([&options, exit_code, name] { *exit_code = RunImport(options, *name);
});
}  // namespace vidsyn_tool

}  // namespace vidsyn_tool
