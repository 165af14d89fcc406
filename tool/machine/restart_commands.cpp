// The simulated PC's restart: the pending file replacements of WININIT.INI, then the file
// kept as WININIT.BAK, or kept with the entries that failed; resumable after a crash at any
// point.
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
#include "tool/base/tool_context.h"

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

// The files of the restart in the Windows directory. The journal is WININIT.INI as the
// restart found it, kept while the restart is under way: it becomes WININIT.BAK at the end,
// and a restart that finds it knows that an earlier one stopped halfway.
struct WininitFiles {
    explicit WininitFiles(const std::string& windows_directory)
        : wininit(windows_directory + "\\WININIT.INI"),
          backup(windows_directory + "\\WININIT.BAK"),
          journal(windows_directory + "\\WININIT.RUN"),
          scratch(simpc::SiblingPath(wininit, ".TMP")) {}
    std::string wininit;
    std::string backup;
    std::string journal;
    std::string scratch;  // where a new WININIT.INI is written before it replaces the old one
};

constexpr int kDosFileNotFound = 2;

// Carries out one entry. A replacement puts the new file in the old one's place in one
// step, so a failed entry leaves the target as it was. An entry whose file is not there is
// done: a deletion of a file that is gone has nothing left to do, and a replacement whose
// source is gone was carried out before (by a restart that stopped before it could take the
// entry out) or never can be. Counting it as failed would keep it, failing, for every later
// restart.
void CarryOut(simpc::DosFiles& files, Replacement& entry) {
    const std::string& target = entry.line.key;
    const char* source = entry.line.value.c_str();
    if (strcasecmp(target.c_str(), "NUL") == 0) {
        const std::int16_t result = files.RemoveFile(source);
        entry.done = result == 0 || result == kDosFileNotFound;
        entry.outcome = result == 0                  ? "deleted"
                        : result == kDosFileNotFound ? "no such file: nothing to delete"
                                                     : "cannot delete";
        return;
    }
    // The source is another program's file, perhaps never flushed: its bytes go to the disk
    // before the rename, so that a crash after the entry is dropped cannot leave the target
    // empty. A source that cannot be flushed is not renamed; the entry stays.
    const vidsyn::HFILE opened = files.Lopen(source, vidsyn::OF_READ);
    if (opened != vidsyn::HFILE_ERROR) {
        const bool flushed = files.CommitFile(opened) != vidsyn::HFILE_ERROR;
        files.Lclose(opened);
        if (!flushed) {
            entry.outcome = "cannot flush the source to the disk: not renamed";
            return;
        }
    }
    // The system's start-up replaces a read-only file as any other.
    const std::int16_t result = files.ReplaceAtStart(source, target.c_str());
    entry.done = result == 0 || result == kDosFileNotFound;
    entry.outcome = result == 0                  ? "renamed"
                    : result == kDosFileNotFound ? "source gone: nothing to do"
                                                 : "cannot rename";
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

// Every entry carried out: WININIT.INI goes, then the journal becomes WININIT.BAK (replacing
// an older one). In that order, a restart that stops between the two finds the journal
// without WININIT.INI and only finishes.
int Retire(simpc::DosFiles& files, const WininitFiles& paths, bool wininit_left,
           const std::vector<Replacement>& entries, bool json, std::ostream& out,
           std::ostream& err) {
    if (wininit_left) {
        const std::int16_t removed = files.RemoveFile(paths.wininit.c_str());
        if (removed != 0 && removed != kDosFileNotFound) {
            Report(entries, "WININIT.INI could not be removed", json, out);
            err << "vidsyn: " << paths.wininit << ": cannot be removed; the next restart finds "
                << "its entries done and removes it\n";
            return kExitNotFound;
        }
    }
    if (files.ReplaceFile(paths.journal.c_str(), paths.backup.c_str()) != 0) {
        Report(entries, "WININIT.INI could not become WININIT.BAK", json, out);
        err << "vidsyn: " << paths.journal << ": cannot be renamed to WININIT.BAK; the next "
            << "restart does that\n";
        return kExitNotFound;
    }
    Report(entries, "WININIT.INI kept as " + paths.backup, json, out);
    return kExitOk;
}

}  // namespace

// The restart can stop at any point (a crash, a power loss) and be run again, and then ends
// as one that never stopped. Each entry is carried out in one written-through step; before an
// entry is carried out, the entries done so far are taken out of WININIT.INI (its new bytes
// on the disk before they replace the old ones), so that a restart run again carries out at
// most the last of them a second time, which then finds its file gone and counts as done. A
// later entry can bring back the file of an earlier one (A=B, then B=C), which is why the
// earlier one must be out of the file first.
int CarryOutWininit(simpc::DosFiles& files, const std::string& windows_directory, bool json,
                    std::ostream& out, std::ostream& err) {
    const WininitFiles paths(windows_directory);
    // Only a write that stopped halfway leaves this file: every writer of WININIT.INI holds
    // the folder's write lock, which the restart holds while it runs.
    files.RemoveFile(paths.scratch.c_str());
    std::string text;
    const simpc::ReadResult read = simpc::ReadWholeFile(files, paths.wininit.c_str(), text);
    const bool resumed = files.Exists(paths.journal.c_str());
    if (read == simpc::ReadResult::kMissing) {
        if (resumed) return Retire(files, paths, false, {}, json, out, err);
        Report({}, "no WININIT.INI: nothing to do", json, out);
        return kExitOk;
    }
    if (read == simpc::ReadResult::kFailed) {
        err << "vidsyn: " << paths.wininit << ": cannot be read; nothing was carried out\n";
        return kExitNotFound;
    }
    if (!resumed && !simpc::WriteWholeFile(files, paths.journal.c_str(), text, false)) {
        err << "vidsyn: " << paths.journal << ": cannot be written; nothing was carried out\n";
        return kExitNotFound;
    }
    std::vector<Replacement> entries;
    for (const simpc::IniLine& line : simpc::SectionEntries(text, "rename"))
        entries.push_back({line, "", false});
    std::vector<simpc::IniLine> done;
    std::size_t recorded = 0;  // of done, the entries WININIT.INI no longer holds
    bool stopped = false;
    for (Replacement& entry : entries) {
        if (!stopped && done.size() > recorded) {
            stopped = !simpc::WriteWholeFile(files, paths.wininit.c_str(),
                                             simpc::RemoveIniLines(text, done), true);
            if (!stopped) recorded = done.size();
        }
        if (stopped) {
            entry.outcome = "not carried out: WININIT.INI could not be updated";
            continue;
        }
        CarryOut(files, entry);
        if (entry.done) done.push_back(entry.line);
    }
    if (!stopped && done.size() == entries.size())
        return Retire(files, paths, true, entries, json, out, err);
    // The entries that failed stay in WININIT.INI, everything else of the file with them, so
    // that the next restart tries them again; the ones carried out go.
    if (!stopped && done.size() > recorded)
        stopped = !simpc::WriteWholeFile(files, paths.wininit.c_str(),
                                         simpc::RemoveIniLines(text, done), true);
    if (stopped) {
        Report(entries, "WININIT.INI could not be updated", json, out);
        err << "vidsyn: " << paths.wininit << ": cannot be rewritten; the next restart carries "
            << "out what is left\n";
        return kExitNotFound;
    }
    const std::size_t left = entries.size() - done.size();
    const std::string kept = std::to_string(left) + (left == 1 ? " entry" : " entries");
    Report(entries, "WININIT.INI kept with the " + kept + " not carried out, for the next restart",
           json, out);
    if (files.RemoveFile(paths.journal.c_str()) != 0)
        err << "vidsyn: " << paths.journal << ": cannot be removed\n";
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
    if (std::filesystem::exists(ini_file, fs_error)) {
        simpc::LoadErrors errors;
        config = simpc::LoadMachineConfig(ini_file, errors);
        for (const simpc::LoadError& e : errors) err << "vidsyn: " << e.Text() << "\n";
        if (!errors.empty()) return kExitUsage;
    }
    simpc::FolderLock lock(machine_dir, simpc::kWriteLockFileName, /*wait=*/true);
    if (!lock.held()) {
        err << "vidsyn: machine restart: " << lock.file().string() << " " << lock.problem()
            << "; nothing was carried out\n";
        return kExitNotFound;
    }
    simpc::DosDrives drives(machine_dir);
    simpc::DriveFiles files(drives);
    return CarryOutWininit(files, config.windows_directory, json, out, err);
}

void DefineRestartCommand(CLI::App& restart, ToolOptions& options, int* exit_code) {
    restart.callback([&options, exit_code] {
        if (options.machine_dir.empty()) {
            PrintToolError(options, "machine restart needs --machine DIR");
            *exit_code = kExitUsage;
            return;
        }
        *exit_code = RestartMachine(options.machine_dir, options.json, std::cout, std::cerr);
    });
}

}  // namespace vidsyn_tool
