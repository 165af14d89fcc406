// The monitor presets and the timings of each.
#include "tool/exchange/monitor_preset.h"

#include <algorithm>
#include <cmath>

#include "display_standards/known_timings.h"
#include "tool/exchange/exchange_text.h"

namespace vidsyn_tool {

namespace {

struct Size {
    int width, height;
    double refresh_hz;
};

// The sizes each fixed-frequency preset offers, fitted to its lines.
std::vector<Size> PresetSizes(const std::string& word) {
    if (word == "tv-ntsc") return {{320, 240, 59.94}, {640, 240, 59.94}, {720, 240, 59.94}};
    if (word == "tv-pal") return {{384, 288, 50}, {720, 288, 50}, {768, 288, 50}};
    if (word == "medium") return {{512, 384, 60}, {640, 400, 60}};
    return {};
}

std::string Number(double v) {
    return Format("%g", v);
}

}  // namespace

const std::vector<MonitorPreset>& MonitorPresets() {
    static const std::vector<MonitorPreset> presets = [] {
        std::vector<MonitorPreset> list = {
            {"tv-ntsc",
             "15kHz TV monitor (NTSC)",
             "TV or arcade monitor, NTSC lines: 15.73 kHz, 60 Hz, 240 lines",
             {15.73, 15.74, 59, 61},
             false},
            {"tv-pal",
             "15kHz TV monitor (PAL)",
             "TV or arcade monitor, PAL lines: 15.63 kHz, 50 Hz, 288 lines",
             {15.62, 15.63, 49, 51},
             false},
            {"medium",
             "25kHz medium resolution monitor",
             "medium resolution monitor: 24 to 26 kHz, 50 to 61 Hz, 384 and 400 lines",
             {24, 26, 50, 61},
             false},
            {"vga",
             "31kHz VGA monitor",
             "VGA monitor: 31.47 kHz, 640x480 at 60 Hz and 720x400 at 70 Hz",
             {31.4, 31.6, 59, 71},
             false},
        };
        // The classes the library names an unknown monitor by, with MONITOR.INI's own lists.
        list.push_back({"31khz",
                        "31kHz VESA monitor",
                        "multi-frequency class up to 38 kHz (MONITOR.INI's list)",
                        {31, 38, 50, 100},
                        true});
        for (const int khz : {38, 48, 58, 64, 71, 78, 82, 85, 93, 100, 107})
            list.push_back(
                {std::to_string(khz) + "khz",
                 std::to_string(khz) + "kHz multi frequency monitor",
                 "multi-frequency class of " + std::to_string(khz) + " kHz (MONITOR.INI's list)",
                 {31, static_cast<double>(khz), 50, 100},
                 true});
        return list;
    }();
    return presets;
}

const MonitorPreset* FindMonitorPreset(const std::string& word) {
    const std::string lower = [&] {
        std::string text = word;
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }();
    for (const MonitorPreset& p : MonitorPresets())
        if (p.word == lower) return &p;
    return nullptr;
}

MonitorProfile PresetProfile(const MonitorPreset& preset, const std::string& largest_listed) {
    MonitorProfile profile;
    profile.device_desc = preset.name;
    const MonitorRange& r = preset.range;
    // Mode1 with the range as it is: a TV's lines are a fraction of a kHz wide.
    profile.mode1 = Number(r.h_min_khz) + "-" + Number(r.h_max_khz) + "," + Number(r.v_min_hz) +
                    "-" + Number(r.v_max_hz) + ",-,-";
    if (preset.listed) {
        profile.max_resolution = largest_listed;
        return profile;
    }
    const auto add = [&profile](const display_standards::Timing& t, const std::string& source) {
        const std::string name = std::to_string(t.h_disp) + "," + std::to_string(t.v_disp) + ",8";
        profile.timings.push_back({name, source, t, true});
    };
    if (preset.word == "vga") {
        if (const auto* k = display_standards::FindDmtTiming(640, 480, 60))
            add(display_standards::ToTiming(*k), "640x480 at 60 Hz, " + std::string(k->source));
        const display_standards::KnownTiming& text_mode = display_standards::EstablishedTiming(0);
        add(display_standards::ToTiming(text_mode),
            "720x400 at 70 Hz, " + std::string(text_mode.source));
    }
    for (const Size& s : PresetSizes(preset.word)) {
        const FitResult fit = FitTiming(s.width, s.height, s.refresh_hz, r);
        if (fit.timing)
            add(*fit.timing, Format("%dx%d fitted to %s-%s kHz", s.width, s.height,
                                    Number(r.h_min_khz).c_str(), Number(r.h_max_khz).c_str()));
        else
            profile.notes.push_back(Format("%dx%d: ", s.width, s.height) + fit.why);
    }
    int width = 0, height = 0;
    for (const MonitorTiming& t : profile.timings) {
        width = std::max(width, t.timing.h_disp);
        height = std::max(height, t.timing.v_disp);
    }
    if (width > 0) profile.max_resolution = std::to_string(width) + "," + std::to_string(height);
    return profile;
}

}  // namespace vidsyn_tool
