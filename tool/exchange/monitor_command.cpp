// The monitor import command: reads the EDID, derives the monitor's entries, prints them for
// the machine's monitor devnode, and with --install writes them into the machine folder.
#include "tool/exchange/monitor_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>

#include "display_standards/edid.h"
#include "display_standards/edid_input.h"
#include "tool/exchange/monitor_install.h"
#include "tool/exchange/monitor_profile.h"
#include "tool/exchange/monitor_reach.h"
#include "tool/exchange/monitor_report.h"
#include "tool/machine/input_file.h"
#include "tool/machine/machine_session.h"

namespace vidsyn_tool {

namespace {

// The EDID's bytes from the file, or from standard input for "-"; nullopt when the file
// cannot be opened. The input is read up to the longest an EDID's can be, never further.
std::optional<display_standards::EdidInput> ReadInput(const std::string& file) {
    if (file == "-") return display_standards::ReadEdidInput(std::cin);
    // A folder opens as a file that reads nothing; it is named as what it is.
    std::ifstream in(file, std::ios::binary);
    if (!in || std::filesystem::is_directory(file)) return std::nullopt;
    return display_standards::ReadEdidInput(in);
}

void PrintText(const MonitorProfile& profile, const MonitorRegistryPlace& place) {
    // The values are edited into an empty registry text, so only the monitor's own entries are
    // printed.
    std::cout << EditRegistryText("", {}, MonitorRegistryValues(profile, place));
    // Without a timing, the missing Mode1 is covered by the first note, so the note on range
    // limits appears only when there is a resolution.
    if (profile.max_resolution.empty())
        std::cout << "; the EDID lists no timing: no MaxResolution and no Mode1\n";
    else if (!profile.mode1)
        std::cout << "; the EDID has no range limits: no Mode1 (the library estimates the line "
                     "frequency from MaxResolution)\n";
    std::cout << "\n; TIMING.INI\n" << MonitorTimingText(profile);
}

}  // namespace

int RunMonitorImport(const ToolOptions& options, const ImportOptions& o) {
    if (o.install && options.machine_dir.empty()) {
        PrintToolError(options, "monitor import: --install needs --machine DIR");
        return kExitUsage;
    }
    const auto read = ReadInput(o.file);
    if (!read) {
        // A file that is not there is a command that failed, as for run FILE, not words
        // misunderstood.
        PrintToolError(options, "monitor import: " + CannotRead(o.file));
        return kExitNotFound;
    }
    const display_standards::EdidInput& input = *read;
    const display_standards::EdidReadResult edid =
        input.error.empty() ? display_standards::ReadEdid(input.bytes)
                            : display_standards::EdidReadResult{{}, input.error};
    if (!edid.edid) {
        PrintToolError(options, "monitor import: " + o.file + ": " + edid.error);
        return kExitUsage;
    }
    MonitorProfile profile = DeriveMonitorProfile(*edid.edid);
    profile.edid = input.bytes;
    for (const std::string& note : profile.notes)
        std::cerr << "vidsyn: monitor import: " << note << "\n";
    // Without --install only the monitor's place in the registry is read: the machine is
    // loaded as it lies (the bundled example in place, never written), and the library is not
    // started on it.
    std::unique_ptr<MachineSession> session;
    std::unique_ptr<simpc::SimulatedPc> as_it_lies;
    if (o.install) {
        session = MachineSession::Open(options, std::cerr);
        if (!session) return kExitNotFound;
    } else {
        simpc::LoadErrors load_errors;
        as_it_lies = simpc::SimulatedPc::Load(options.machine_dir.empty()
                                                  ? ExampleMachineFolder()
                                                  : std::filesystem::path(options.machine_dir),
                                              load_errors);
        for (const auto& e : load_errors) std::cerr << e.Text() << "\n";
        if (!as_it_lies) return kExitNotFound;
    }
    std::string error;
    const auto place = FindMonitorPlace(session ? session->pc() : *as_it_lies, error);
    if (!place) {
        PrintToolError(options, "monitor import: " + error);
        return kExitNotFound;
    }
    if (o.json && !o.install)
        std::cout << MonitorJson(*edid.edid, profile, *place).dump(2) << "\n";
    else if (!o.install)
        PrintText(profile, *place);
    if (!o.install) return kExitOk;
    std::ostringstream written;
    InstallOutcome outcome;
    const int status =
        InstallMonitor(*session, profile, *place, o.json ? written : std::cout, std::cerr, outcome);
    if (status != kExitOk) return status;
    // What the library makes of the timings: started afresh on what was written, as the
    // machine's next start does.
    session.reset();
    session = MachineSession::Open(options, std::cerr);
    if (!session) return kExitNotFound;
    const std::vector<TimingReach> reach = ReachOfTimings(*session, profile, outcome.left_out);
    if (o.json) {
        std::cerr << written.str();
        nlohmann::ordered_json out = MonitorJson(*edid.edid, profile, *place);
        out["reach"] = ReachJson(reach);
        std::cout << out.dump(2) << "\n";
    } else {
        std::cout << ReachText(reach);
    }
    return kExitOk;
}

void DefineMonitorImportCommand(CLI::App& import, ToolOptions& options, int* exit_code) {
    auto o = std::make_shared<ImportOptions>();
    import.add_option("EDID", o->file, "the EDID file (- for standard input)")->required();
    import.add_flag("--json", o->json, "print one JSON object");
    import.add_flag("--install", o->install,
                    "write the entries into the machine folder (needs --machine)");
    import.callback([o, &options, exit_code] {
        ImportOptions given = *o;
    given.json = given.json || options.json;
    *exit_code = RunMonitorImport(options, given);
});
}  // namespace vidsyn_tool

}  // namespace vidsyn_tool
