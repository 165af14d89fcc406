// "vidsyn timing NAME --modeline|--fbmode" and "vidsyn timing import": the mode's timing is
// read with the library's own reader (the base record and the "MHz" key of TIMING.INI), so
// what comes out is what a mode set would program before any adjustment.
#include "tool/exchange/modeline_commands.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "tool/exchange/modeline.h"
#include "vidsyn/config/timing_reader.h"
#include "vidsyn/profile/profile_locations.h"
#include "vidsyn/profile/profile_reader.h"
#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/records/display_profile.h"
#include "vidsyn/records/library_state.h"

namespace vidsyn_tool {

namespace {

using vidsyn::LibraryState;
using vidsyn::config::DisplayProfile;

// The pixel clock of the current mode in kHz ("MHz" of TIMING.INI); 0 when not given.
std::uint32_t PixelClockKhz(LibraryState& lib, DisplayProfile& profile) {
    char value[vidsyn::profile::kSectionBufferSize];
    const char* path = vidsyn::profile::ProfileFilePath(
        lib, profile, vidsyn::profile::ProfileFile::kTimingFile, nullptr);
    if (vidsyn::profile::ProfileGetString(lib, profile.modes[profile.cur_mode].name, "MHz", "",
                                          value, sizeof value, path) == 0)
        return 0;
    const std::int32_t khz = vidsyn::profile::ParseNumber(lib, value, 0);
    return khz > 0 ? static_cast<std::uint32_t>(khz) : 0;
}

ExchangeTiming FromRecord(const vidsyn::hardware::TimingParams& r, std::uint32_t pixel_khz) {
    ExchangeTiming t;
    t.h_disp = r.h_disp, t.h_fp = r.h_fp, t.h_sync = r.h_sync, t.h_bp = r.h_bp;
    t.h_total = r.h_total;
    t.v_disp = r.v_disp, t.v_fp = r.v_fp, t.v_sync = r.v_sync, t.v_bp = r.v_bp;
    t.v_total = r.v_total;
    t.h_negative = r.h_sync_pol == 1;
    t.v_negative = r.v_sync_pol == 1;
    t.disp_skew = r.disp_skew, t.hor_skew = r.hor_skew;
    t.pixel_khz = pixel_khz;
    t.hz_mhz = r.hz;
    return t;
}

// Standard input, whole.
std::string ReadInput() {
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}

// The section name of an imported mode: the name given, checked against the timing's size
// the way the library reads a name (three numbers), or width,height,8.
bool ChooseName(const std::string& given, const ExchangeTiming& t, std::string& name,
                std::ostream& errors) {
    if (given.empty()) {
        name = std::to_string(t.h_disp) + "," + std::to_string(t.v_disp) + ",8";
        return true;
    }
    static LibraryState scratch;  // only its number scan position is used
    const std::int32_t width = vidsyn::profile::ParseNumber(scratch, given.c_str(), 0);
    const std::int32_t height = vidsyn::profile::ParseNumber(scratch, nullptr, 0);
    const std::int32_t bpp = vidsyn::profile::ParseNumber(scratch, nullptr, 0);
    const bool depth_known =
        bpp == 4 || bpp == 8 || bpp == 15 || bpp == 16 || bpp == 24 || bpp == 32;
    if (width != t.h_disp || height != t.v_disp || !depth_known) {
        errors << "vidsyn: timing import: the name " << given << " does not describe a " << t.h_disp
               << " x " << t.v_disp << " mode of 4, 8, 15, 16, 24 or 32 bits per "
               << "pixel (write it as " << t.h_disp << "," << t.v_disp << ",8)\n";
        return false;
    }
    name = given;
    return true;
}

int RunImport(const ToolOptions& options, const std::string& given_name) {
    const ImportResult result = ParseTimingInput(ReadInput());
    if (!result.timing) {
        const InputError& e = result.error;
        std::cerr << "vidsyn: timing import: ";
        if (e.line > 0) std::cerr << "line " << e.line << ", column " << e.column << ": ";
        std::cerr << e.message << "\n";
        return e.timing_fault ? kExitNotFound : kExitUsage;
    }
    std::string name;
    if (!ChooseName(given_name, *result.timing, name, std::cerr)) return kExitUsage;
    const std::string section = FormatTimingSection(name, *result.timing);
    if (options.json)
        std::cout << nlohmann::ordered_json{{"name", name}, {"section", section}}.dump(2) << "\n";
    else
        std::cout << section;
    return kExitOk;
}

}  // namespace

int PrintTimingExchange(LibraryState& lib, DisplayProfile& profile, ExchangeFormat format,
                        bool json, std::ostream& out, std::ostream& errors) {
    vidsyn::hardware::TimingParams base;
    vidsyn::hardware::TimingScale scale;
    vidsyn::config::ReadTimingParams(lib, profile, base, scale);
    const std::string name = profile.modes[profile.cur_mode].name;
    const ExchangeTiming t = FromRecord(base, PixelClockKhz(lib, profile));
    std::string fault = ModelineFault(t);
    if (t.pixel_khz == 0) fault = "TIMING.INI gives no MHz (pixel clock)";
    if (!fault.empty()) {
        errors << "vidsyn: mode " << name << ": " << fault << "; it has no "
               << (format == ExchangeFormat::kModeline ? "modeline" : "fb.modes entry") << "\n";
        return kExitNotFound;
    }
    const std::string text = format == ExchangeFormat::kModeline
                                 ? FormatModeline(t)
                                 : FormatFbMode(t, profile.modes[profile.cur_mode].bpp);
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

void AddExchangeOptions(CLI::App& timing, ExchangeFormat* format) {
    auto* modeline = timing.add_flag_callback(
        "--modeline", [format] { *format = ExchangeFormat::kModeline; },
        "print the mode's timing as an X11 modeline");
    auto* fbmode = timing.add_flag_callback(
        "--fbmode", [format] { *format = ExchangeFormat::kFbMode; },
        "print the mode's timing as an /etc/fb.modes entry");
    modeline->excludes(fbmode);
}

CLI::App* RegisterTimingImport(CLI::App& timing, ToolOptions& options, int* exit_code) {
    auto* import = timing.add_subcommand(
        "import",
        "read one modeline, or a detailed timing as KEY=value pairs of TIMING.INI's keys, on "
        "standard input and print the TIMING.INI section for it");
    auto name = std::make_shared<std::string>();
    import->add_option("--name", *name,
                       "the section name, width,height,bits per pixel (default: width,height,8)");
    import->add_flag("--json", options.json, "print the section as JSON");
    import->callback([&options, exit_code, name] { *exit_code = RunImport(options, *name);
});
return import;
}  // namespace vidsyn_tool

}  // namespace vidsyn_tool
