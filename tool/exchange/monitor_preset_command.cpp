// "vidsyn monitor preset NAME [--install] [--json]" and "monitor preset --list": a monitor
// without an EDID, from the classes of monitor_preset.h, printed as the library's
// profile entries or installed into the machine folder as monitor import installs one.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "simpc/ini_lines.h"
#include "simpc/machine_config.h"
#include "tool/base/tool_context.h"
#include "tool/exchange/exchange_text.h"
#include "tool/exchange/monitor_install.h"
#include "tool/exchange/monitor_preset.h"
#include "tool/exchange/monitor_reach.h"
#include "tool/exchange/monitor_report.h"
#include "tool/machine/machine_session.h"
#include "vidsyn/profile/profile_locations.h"

namespace vidsyn_tool {

namespace {

struct PresetOptions {
    std::string name;
    bool list = false;
    bool install = false;
    bool json = false;
};

// "480i", "ntsc-interlaced": a wish for an interlaced monitor mode.
bool AsksInterlaced(const std::string& word) {
    const std::string upper = UpperText(word);
    return upper.find("INTERLACE") != std::string::npos ||
           (upper.size() > 1 && upper.back() == 'I' &&
            std::isdigit(static_cast<unsigned char>(upper[upper.size() - 2])));
}

// The largest width and height the machine's MONITOR.INI section lists, "W,H"; empty when it
// lists none.
std::string LargestListed(MachineSession& session, const std::string& section) {
    vidsyn::LibraryState& lib = session.lib();
    const std::string dos = vidsyn::profile::ProfileFilePath(
        lib, lib.monitor_profile, vidsyn::profile::ProfileFile::kMonitorFile, nullptr);
    const auto host = session.pc().drives().HostPath(dos.c_str(), true);
    std::string text;
    if (!host || !simpc::ReadWholeFile(*host, text)) return "";
    int width = 0, height = 0;
    for (const simpc::IniLine& line : simpc::SectionEntries(text, section)) {
        int w = 0, h = 0, bpp = 0;
        if (std::sscanf(line.key.c_str(), "%d,%d,%d", &w, &h, &bpp) != 3) continue;
        width = std::max(width, w);
        height = std::max(height, h);
    }
    return width > 0 && height > 0 ? std::to_string(width) + "," + std::to_string(height) : "";
}

int ListPresets(const PresetOptions& o) {
    if (o.json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const MonitorPreset& p : MonitorPresets())
            list.push_back({{"preset", p.word}, {"name", p.name}, {"what", p.what}});
        std::cout << list.dump(2) << "\n";
        return kExitOk;
    }
    for (const MonitorPreset& p : MonitorPresets())
        std::cout << Format("%-8s  %-32s  %s\n", p.word.c_str(), p.name.c_str(), p.what.c_str());
    return kExitOk;
}

nlohmann::ordered_json PresetJson(const MonitorPreset& preset, const MonitorProfile& profile,
                                  const MonitorRegistryPlace& place) {
    return MonitorProfileJson({{"preset", preset.word}}, profile, place);
}

int RunPreset(const ToolOptions& options, const PresetOptions& o) {
    if (o.list) return ListPresets(o);
    if (o.name.empty()) {
        PrintToolError(options, "monitor preset: give a NAME, or --list for the names");
        return kExitUsage;
    }
    if (AsksInterlaced(o.name)) {
        PrintToolError(options, "monitor preset: \"" + o.name +
                                    "\" asks for an interlaced monitor mode; the library "
                                    "programs only progressive modes (tv-ntsc and tv-pal give "
                                    "a TV's progressive 240 and 288 lines)");
        return kExitNotFound;
    }
    const MonitorPreset* preset = FindMonitorPreset(o.name);
    if (!preset) {
        PrintToolError(options, "monitor preset: no preset \"" + o.name +
                                    "\" (monitor preset --list names them)");
        return kExitUsage;
    }
    if (o.install && options.machine_dir.empty()) {
        PrintToolError(options, "monitor preset: --install needs --machine DIR");
        return kExitUsage;
    }
    auto session = MachineSession::Open(options, std::cerr);
    if (!session) return kExitNotFound;
    const MonitorProfile profile =
        PresetProfile(*preset, preset->listed ? LargestListed(*session, preset->name) : "");
    for (const std::string& note : profile.notes)
        std::cerr << "vidsyn: monitor preset: " << note << "\n";
    std::string error;
    const auto place = FindMonitorPlace(session->pc(), error);
    if (!place) {
        PrintToolError(options, "monitor preset: " + error);
        return kExitNotFound;
    }
    if (!o.install) {
        if (o.json) {
            std::cout << PresetJson(*preset, profile, *place).dump(2) << "\n";
            return kExitOk;
        }
        std::cout << EditRegistryText("", {}, MonitorRegistryValues(profile, *place));
        if (preset->listed)
            std::cout << "; MONITOR.INI's [" << preset->name
                      << "] lists the modes, with TIMING.INI's timings\n";
        else
            std::cout << "\n; TIMING.INI\n" << MonitorTimingText(profile);
        return kExitOk;
    }
    std::ostringstream written;
    InstallOutcome outcome;
    if (const int status = InstallMonitor(*session, profile, *place, o.json ? written : std::cout,
                                          std::cerr, outcome);
        status != kExitOk)
        return status;
    session.reset();
    session = MachineSession::Open(options, std::cerr);
    if (!session) return kExitNotFound;
    const std::vector<TimingReach> reach = ReachOfTimings(*session, profile, outcome.left_out);
    if (o.json) {
        std::cerr << written.str();
        nlohmann::ordered_json out = PresetJson(*preset, profile, *place);
        out["reach"] = ReachJson(reach);
        std::cout << out.dump(2) << "\n";
    } else if (!reach.empty()) {
        std::cout << ReachText(reach);
    }
    return kExitOk;
}

}  // namespace

void DefineMonitorPresetCommand(CLI::App& command, ToolOptions& options, int* exit_code) {
    auto o = std::make_shared<PresetOptions>();
    command.add_option("NAME", o->name, "the preset (monitor preset --list names them)");
    command.add_flag("--list", o->list, "list the presets");
    command.add_flag("--json", o->json, "print one JSON object");
    command.add_flag("--install", o->install,
                     "write the monitor into the machine folder, as monitor import --install "
                     "does (needs --machine)");
    command.callback([o, &options, exit_code] {
        PresetOptions given = *o;
        given.json = given.json || options.json;
        *exit_code = RunPreset(options, given);
    });
}

}  // namespace vidsyn_tool
