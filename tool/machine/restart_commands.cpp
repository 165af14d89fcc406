// The simulated PC's restart: the pending file replacements of WININIT.INI, then the file
// kept as WININIT.BAK.
#include "tool/machine/restart_commands.h"

#define SI_NO_CONVERSION
#include <SimpleIni.h>
#include <strings.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "simpc/dos_drives.h"
#include "simpc/machine_config.h"
#include "tool/tool_context.h"

namespace vidsyn_tool {
namespace {

struct Replacement {
    std::string target;   // the key: the file replaced, or "NUL"
    std::string source;   // the value: the file that takes its place, or is deleted
    std::string outcome;  // "renamed", "deleted", or what went wrong
    bool done = false;
};

// The entries of the "rename" section in the order they stand in the file; a key may stand
// more than once ("NUL" for each file to delete).
bool ReadRenameSection(const std::filesystem::path& file, std::vector<Replacement>& entries) {
    CSimpleIniA ini(/*a_bIsUtf8=*/false, /*a_bMultiKey=*/true, /*a_bMultiLine=*/false);
    if (ini.LoadFile(file.c_str()) < 0) return false;
    const CSimpleIniA::TKeyVal* section = ini.GetSection("rename");
    if (section == nullptr) return true;
    std::vector<std::pair<CSimpleIniA::Entry, const char*>> lines(section->begin(), section->end());
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first.nOrder < b.first.nOrder; });
    for (const auto& [key, value] : lines) entries.push_back({key.pItem, value, "", false});
    return true;
}

void CarryOut(simpc::DosDrives& drives, Replacement& entry) {
    const char* source = entry.source.c_str();
    if (strcasecmp(entry.target.c_str(), "NUL") == 0) {
        entry.done = drives.RemoveFile(source) == 0;
        entry.outcome = entry.done ? "deleted" : "cannot delete";
        return;
    }
    if (!drives.HostPath(source, false)) {
        entry.outcome = "no such file";
        return;
    }
    if (drives.HostPath(entry.target.c_str(), false) &&
        drives.RemoveFile(entry.target.c_str()) != 0) {
        entry.outcome = "cannot remove the old file";
        return;
    }
    entry.done = drives.RenameFile(source, entry.target.c_str()) == 0;
    entry.outcome = entry.done ? "renamed" : "cannot rename";
}

void Report(const std::vector<Replacement>& entries, const std::string& kept_as, bool json,
            std::ostream& out) {
    if (json) {
        nlohmann::json list = nlohmann::json::array();
        for (const Replacement& e : entries)
            list.push_back({{"target", e.target},
                            {"source", e.source},
                            {"done", e.done},
                            {"outcome", e.outcome}});
        out << nlohmann::json{{"rename", list}, {"wininit", kept_as}}.dump(2) << "\n";
        return;
    }
    for (const Replacement& e : entries)
        out << e.source << " -> " << e.target << ": " << e.outcome << "\n";
    out << (kept_as.empty() ? "no WININIT.INI: nothing to do" : "WININIT.INI kept as " + kept_as)
        << "\n";
}

}  // namespace

int RestartMachine(const std::filesystem::path& machine_dir, bool json, std::ostream& out,
                   std::ostream& err) {
    std::error_code fs_error;
    if (!std::filesystem::is_directory(machine_dir, fs_error)) {
        err << "vidsyn: " << machine_dir.string() << ": no such machine folder\n";
        return kExitUsage;
    }
    simpc::MachineConfig config;
    std::filesystem::path ini_file = machine_dir / "machine.ini";
    if (std::filesystem::exists(ini_file, fs_error)) {
        simpc::LoadErrors errors;
        config = simpc::LoadMachineConfig(ini_file, errors);
        for (const simpc::LoadError& e : errors) err << "vidsyn: " << e.Text() << "\n";
        if (!errors.empty()) return kExitUsage;
    }
    simpc::DosDrives drives(machine_dir);
    std::string wininit = config.windows_directory + "\\WININIT.INI";
    std::string backup = config.windows_directory + "\\WININIT.BAK";
    std::vector<Replacement> entries;
    auto wininit_file = drives.HostPath(wininit.c_str(), false);
    if (!wininit_file) {
        Report(entries, "", json, out);
        return kExitOk;
    }
    if (!ReadRenameSection(*wininit_file, entries)) {
        err << "vidsyn: " << wininit << ": cannot be read\n";
        return kExitNotFound;
    }
    bool all_done = true;
    for (Replacement& entry : entries) {
        CarryOut(drives, entry);
        all_done = all_done && entry.done;
    }
    if (drives.HostPath(backup.c_str(), false)) drives.RemoveFile(backup.c_str());
    if (drives.RenameFile(wininit.c_str(), backup.c_str()) != 0) {
        err << "vidsyn: " << wininit << ": cannot be renamed to WININIT.BAK\n";
        all_done = false;
    }
    Report(entries, backup, json, out);
    return all_done ? kExitOk : kExitNotFound;
}

void RegisterRestartCommand(CLI::App& app, ToolOptions& options, int* exit_code) {
    CLI::App* machine = nullptr;
    try {
        machine = app.get_subcommand("machine");
    } catch (const CLI::OptionNotFound&) {
        machine = app.add_subcommand("machine", "the simulated PC itself");
        machine->require_subcommand(1);
    }
    auto* restart = machine->add_subcommand(
        "restart", "restart the simulated PC: carry out the file renames of WININIT.INI");
    restart->callback([&options, exit_code] {
        if (options.machine_dir.empty()) {
            std::cerr << "vidsyn: machine restart needs --machine DIR\n";
            *exit_code = kExitUsage;
            return;
        }
        *exit_code = RestartMachine(options.machine_dir, options.json, std::cout, std::cerr);
    });
}

}  // namespace vidsyn_tool
