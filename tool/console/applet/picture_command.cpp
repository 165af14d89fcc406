// "picture [WxHxB] [--svg FILE]": draws a mode's raster and its place on the screen, as an SVG
// file and as a text diagram. Without a mode it draws the current one; while an adjustment is
// open it draws the adjusted picture over the base one, otherwise the timing in force (the
// stored and the monitor's adjustments applied) over the base timing.
#include <iostream>
#include <ostream>

#include "tool/base/output_file.h"
#include "tool/console/applet/applet_commands.h"
#include "tool/console/applet/applet_output.h"
#include "tool/reports/geometry_picture.h"
#include "vidsyn/config/timing_reader.h"
#include "vidsyn/profile/profile_locations.h"
#include "vidsyn/profile/profile_reader.h"
#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/records/library_state.h"

namespace vidsyn_tool {

namespace {

using vidsyn::DisplayProfile;
using vidsyn::TimingParams;

int FindRow(const DisplayProfile& profile, std::uint16_t width, std::uint16_t height,
            std::uint16_t bpp) {
    for (int i = 0; i < profile.mode_count && i < vidsyn::kMaxModes; ++i) {
        const auto& row = profile.modes[i];
        if (row.width == width && row.height == height && row.bpp == bpp) return i;
    }
    return -1;
}

// Gives 0 when the lookup of the mode's "MHz" entry returns nothing, so a caller cannot tell a
// missing entry from a clock of zero.
std::uint32_t PixelClockKhz(vidsyn::LibraryState& lib, DisplayProfile& profile,
                            const char* mode_name) {
    char path[128];
    vidsyn::profile::CopyText(path,
                              vidsyn::profile::ProfileFilePath(
                                  lib, profile, vidsyn::profile::ProfileFile::kTimingFile, nullptr),
                              sizeof path);
    char text[80] = {};
    if (vidsyn::profile::ProfileGetString(lib, mode_name, "MHz", "", text, sizeof text, path) == 0)
        return 0;
    return static_cast<std::uint32_t>(vidsyn::profile::ParseNumber(lib, text, 0));
}

// Reads what the picture shows for a row. The timing operations work on the profile's
// current mode, so the row is made current for the reading and the mode set before is put
// back afterwards.
PictureInput ReadPicture(vidsyn::LibraryState& lib, int row, bool use_open_adjustment,
                         TimingParams* shown_out = nullptr) {
    DisplayProfile& profile = vidsyn::ActiveProfile(lib);
    const std::int16_t saved_mode = profile.cur_mode;
    const std::uint16_t saved_w = profile.cur_width, saved_h = profile.cur_height,
                        saved_bpp = profile.cur_bpp;
    profile.cur_mode = static_cast<std::int16_t>(row);
    profile.cur_width = profile.modes[row].width;
    profile.cur_height = profile.modes[row].height;
    profile.cur_bpp = profile.modes[row].bpp;

    TimingParams shown, base;
    vidsyn::TimingScale scale;
    PictureInput input;
    if (use_open_adjustment) {
        shown = lib.adjustment.adjusted;
        base = lib.adjustment.base;
        input.shown_label = "open adjustment";
    } else {
        vidsyn::config::ReadAdjustedTiming(lib, profile, shown, base, scale);
        input.shown_label = "in force (stored and monitor adjustments)";
        if (vidsyn::config::CheckFrequencyLimits(lib, profile, shown) != 0)
            input.note =
                "the adjusted timing is outside the monitor's limits: a mode set programs the "
                "base timing instead";
    }
    input.mode_name = profile.modes[row].name;
    input.base = GeometryOf(base, vidsyn::config::HorizontalFrequency(lib, profile, base));
    input.shown = GeometryOf(shown, vidsyn::config::HorizontalFrequency(lib, profile, shown));
    input.pixel_clock_khz = PixelClockKhz(lib, profile, profile.modes[row].name);
    if (shown_out) *shown_out = shown;

    profile.cur_mode = saved_mode;
    profile.cur_width = saved_w;
    profile.cur_height = saved_h;
    profile.cur_bpp = saved_bpp;
    return input;
}

nlohmann::ordered_json SpanJson(const RasterSpan& span) {
    return {{"total", span.total},
            {"display", span.display},
            {"front_porch", span.front_porch},
            {"sync", span.sync},
            {"back_porch", span.back_porch()}};
}

}  // namespace

// The field refresh_mhz holds millihertz, and the key spells that out so that 59940 is read as
// 59.94 Hz and not as megahertz.
nlohmann::ordered_json GeometryJson(const RasterGeometry& g) {
    return {{"horizontal", SpanJson(g.horizontal)},
            {"vertical", SpanJson(g.vertical)},
            {"h_freq_hz", g.h_freq_hz},
            {"refresh_millihertz", g.refresh_mhz}};
}

std::optional<PictureInput> CurrentModePicture(Console& console, TimingParams* shown) {
    vidsyn::LibraryState& lib = console.library();
    const ModeRequest& mode = lib.current_mode;
    if (mode.width == 0) return std::nullopt;
    const int row = FindRow(vidsyn::ActiveProfile(lib), mode.width, mode.height, mode.bpp);
    if (row < 0) return std::nullopt;
    return ReadPicture(lib, row, lib.adjust_active != 0, shown);
}

CommandStatus PictureCommand(Console& console, CommandWords& words) {
    std::string svg_path;
    for (auto it = words.begin(); it != words.end(); ++it) {
        if (*it != "--svg") continue;
        if (it + 1 == words.end()) return SyntaxError(console);
        svg_path = *(it + 1);
        words.erase(it, it + 2);
        break;
    }
    vidsyn::LibraryState& lib = console.library();
    DisplayProfile& profile = vidsyn::ActiveProfile(lib);
    std::uint16_t width = lib.current_mode.width, height = lib.current_mode.height,
                  bpp = lib.current_mode.bpp;
    if (words.size() > 1 || (words.size() == 1 && !ParseModeTriple(words[0], width, height, bpp)))
        return SyntaxError(console);
    if (width == 0) {
        return CommandFailure(console, "no mode is set; give one (picture 800x600x8) or set one");
    }
    const int row = FindRow(profile, width, height, bpp);
    if (row < 0) {
        return CommandFailure(console, "the active mode table has no mode " +
                                           std::to_string(width) + "x" + std::to_string(height) +
                                           "x" + std::to_string(bpp) + " (see: resolutions)");
    }
    const bool current = width == lib.current_mode.width && height == lib.current_mode.height &&
                         bpp == lib.current_mode.bpp;
    const PictureInput input = ReadPicture(lib, row, current && lib.adjust_active);
    if (svg_path.empty())
        svg_path = "picture-" + std::to_string(width) + "x" + std::to_string(height) + "x" +
                   std::to_string(bpp) + ".svg";
    // A picture that is already there is either kept or replaced whole; "-" puts the SVG on
    // standard output and nothing else there.
    std::string failure;
    if (!PublishOutputFile(svg_path, RenderPictureSvg(input), failure))
        return CommandFailure(console, failure);
    if (svg_path == "-") return CommandStatus::kDone;
    if (console.json()) {
        nlohmann::ordered_json object;
        object["mode"] = input.mode_name;
        object["svg"] = svg_path;
        object["adjusted"] = HasAdjustment(input);
        object["shown_label"] = input.shown_label;
        object["base"] = GeometryJson(input.base);
        object["shown"] = GeometryJson(input.shown);
        console.EmitJson(object);
        return CommandStatus::kDone;
    }
    std::ostream& out = console.out();
    out << "Picture of mode " << input.mode_name
        << (HasAdjustment(input) ? " (" + input.shown_label + " drawn over the base timing)" : "")
        << "\n";
    if (!input.note.empty()) out << "  note: " << input.note << "\n";
    out << RenderPictureText(input);
    out << "  SVG written to " << svg_path << "\n";
    return CommandStatus::kDone;
}

}  // namespace vidsyn_tool
