// The simulated PC's restart: the pending file replacements of WININIT.INI, then the file
// kept as WININIT.BAK, or kept with the entries that failed.
#include "tool/machine/restart_commands.h"

#include <strings.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "simpc/dos_drives.h"
#include "simpc/dos_files.h"
#include "simpc/folder_lock.h"
#include "simpc/ini_lines.h"
#include "simpc/machine_config.h"
#include "tool/tool_context.h"

namespace vidsyn_tool {
namespace {

// Plays a PC's restart on a machine folder: works through the rename entries of WININIT.INI, then
// renames or rewrites that file according to the result. RestartMachine checks the folder, reads
// its settings and takes the write lock before CarryOutWininit touches a file. Each entry becomes
// a Replacement, which CarryOut completes with an outcome and Report prints. A failed entry does
// not stop the ones after it, but it changes what happens to the file and the exit code.
struct Replacement {
    simpc::IniLine line;  // the entry's line in WININIT.INI
    std::string outcome;  // "renamed", "deleted", or what went wrong
    bool done = false;
};

// Carries out one entry. A replacement puts the new file in the old one's place in one
// step, so a failed entry leaves the target as it was.
void CarryOut(simpc::DosFiles& files, Replacement& entry) {
    const std::string& target = entry.line.key;
    const char* source = entry.line.value.c_str();
    // With NUL as the key, in upper or lower case, there is no target: the value names the file to
    // delete.
    if (strcasecmp(target.c_str(), "NUL") == 0) {
        const std::int16_t result = files.RemoveFile(source);
        entry.done = result == 0;
        entry.outcome = entry.done ? "deleted" : result == 2 ? "no such file" : "cannot delete";
        return;
    }
    const std::int16_t result = files.ReplaceFile(source, target.c_str());
    entry.done = result == 0;
    entry.outcome = entry.done ? "renamed" : result == 2 ? "no such file" : "cannot rename";
}

// In JSON mode the result is a single object, the entries under "rename" and the fate of the file
// under "wininit". Error texts go to the caller's other stream, so they don't mix with it.
void Report(const std::vector<Replacement>& entries, const std::string& wininit_outcome, bool json,
            std::ostream& out) {
    if (json) {
        nlohmann::json list = nlohmann::json::array();
        for (const Replacement& e : entries)
            list.push_back({{"target", e.line.key},
                            {"source", e.line.value},
                            {"done", e.done},
                            {"outcome", e.outcome}});
        out << nlohmann::json{{"rename", list}, {"wininit", wininit_outcome}}.dump(2) << "\n";
        return;
    }
    for (const Replacement& e : entries)
        out << e.line.value << " -> " << e.line.key << ": " << e.outcome << "\n";
    out << wininit_outcome << "\n";
}

}  // namespace

// A missing file means a restart with nothing to do and is a success. An unreadable one ends the
// work before any entry is tried, since its entries are not known.
int CarryOutWininit(simpc::DosFiles& files, const std::string& windows_directory, bool json,
                    std::ostream& out, std::ostream& err) {
    const std::string wininit = windows_directory + "\\WININIT.INI";
    const std::string backup = windows_directory + "\\WININIT.BAK";
    std::string text;
    const simpc::ReadResult read = simpc::ReadWholeFile(files, wininit.c_str(), text);
    if (read == simpc::ReadResult::kMissing) {
        Report({}, "no WININIT.INI: nothing to do", json, out);
        return kExitOk;
    }
    if (read == simpc::ReadResult::kFailed) {
        err << "vidsyn: " << wininit << ": cannot be read; nothing was carried out\n";
        return kExitNotFound;
    }
    std::vector<Replacement> entries;
    for (const simpc::IniLine& line : simpc::SectionEntries(text, "rename"))
        entries.push_back({line, "", false});
    // Holds the lines themselves, not just a count, because they are what gets cut from the text
    // if another entry fails.
    std::vector<simpc::IniLine> done;
    // Entries run one after another in list order, so a later one meets the files as the earlier
    // ones left them.
    for (Replacement& entry : entries) {
        CarryOut(files, entry);
        if (entry.done) done.push_back(entry.line);
    }
    // Also true with no rename entries at all (0 of 0), so such a file becomes WININIT.BAK too.
    if (done.size() == entries.size()) {
        // Everything is carried out: the file is kept as WININIT.BAK, replacing an older one.
        if (files.ReplaceFile(wininit.c_str(), backup.c_str()) == 0) {
            Report(entries, "WININIT.INI kept as " + backup, json, out);
            return kExitOk;
        }
        Report(entries, "WININIT.INI could not become WININIT.BAK", json, out);
        err << "vidsyn: " << wininit << ": cannot be renamed to WININIT.BAK; the next restart "
            << "finds its entries again\n";
        return kExitNotFound;
    }
    // The entries that failed stay in WININIT.INI, everything else of the file with them, so
    // that the next restart tries them again; the ones carried out go.
    const std::size_t left = entries.size() - done.size();
    const std::string kept = std::to_string(left) + (left == 1 ? " entry" : " entries");
    // If nothing was carried out, the file already holds exactly what must stay and is not
    // written. With 3 entries of which 2 succeeded, those 2 lines are removed from the text read
    // at the start, and the report speaks of "1 entry".
    if (done.empty() ||
        simpc::WriteWholeFile(files, wininit.c_str(), simpc::RemoveIniLines(text, done), true)) {
        Report(entries,
               "WININIT.INI kept with the " + kept + " not carried out, for the next restart", json,
               out);
    } else {
        Report(entries, "WININIT.INI could not be updated", json, out);
        err << "vidsyn: " << wininit << ": cannot be rewritten; it still holds the entries "
            << "carried out, which the next restart reports as failed\n";
    }
    // Reached only when at least one entry failed, so the result is a failure even if the file was
    // updated as planned.
    return kExitNotFound;
}

int RestartMachine(const std::filesystem::path& machine_dir, bool json, std::ostream& out,
                   std::ostream& err) {
    std::error_code fs_error;
    if (!std::filesystem::is_directory(machine_dir, fs_error)) {
        err << "vidsyn: " << machine_dir.string() << ": no such machine folder\n";
        return kExitUsage;
    }
    simpc::MachineConfig config;
    std::filesystem::path ini_file = machine_dir / "machine.ini";
    // machine.ini is optional: without it the default MachineConfig supplies the Windows
    // directory.
    if (std::filesystem::exists(ini_file, fs_error)) {
        simpc::LoadErrors errors;
        config = simpc::LoadMachineConfig(ini_file, errors);
        for (const simpc::LoadError& e : errors) err << "vidsyn: " << e.Text() << "\n";
        if (!errors.empty()) return kExitUsage;
    }
    // Waits for another holder of the lock, then keeps it until this method returns, so reading
    // WININIT.INI, replacing files and updating it happen as one unit.
    simpc::FolderLock lock(machine_dir, simpc::kWriteLockFileName, /*wait=*/true);
    if (!lock.held()) {
        err << "vidsyn: " << (machine_dir / simpc::kWriteLockFileName).string()
            << ": cannot be locked\n";
        return kExitNotFound;
    }
    // Made only after the lock is held, so it starts from the folder as the previous writer left
    // it.
    simpc::DosDrives drives(machine_dir);
    simpc::DriveFiles files(drives);
    return CarryOutWininit(files, config.windows_directory, json, out, err);
}

void DefineRestartCommand(CLI::App& restart, ToolOptions& options, int* exit_code) {
    restart.callback([&options, exit_code] {
        // Tested when the callback runs, not when the command is defined, because the parser fills
        // options in between; options and exit_code must therefore outlive the parse.
        if (options.machine_dir.empty()) {
            std::cerr << "vidsyn: machine restart needs --machine DIR\n";
            *exit_code = kExitUsage;
            return;
        }
        *exit_code = RestartMachine(options.machine_dir, options.json, std::cout, std::cerr);
    });
}

}  // namespace vidsyn_tool
