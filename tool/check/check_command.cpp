// "vidsyn [--machine DIR] check": starts the library on the machine, checks the profile files
// of the installation it uses, and prints the findings (as "file:line: severity: message")
// followed by a table of every mode of both display profiles' monitor sections. Exit status
// 0 without errors, 1 with errors.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "simpc/simulated_pc.h"
#include "simpc/text_format.h"
#include "tool/base/tool_context.h"
#include "tool/check/check_consistency.h"
#include "tool/check/check_file_snapshot.h"
#include "tool/check/check_findings.h"
#include "tool/check/check_reader_traps.h"
#include "tool/check/check_summary.h"
#include "tool/machine/machine_session.h"
#include "vidsyn/profile/profile_locations.h"
#include "vidsyn/records/library_state.h"

namespace vidsyn_tool {

namespace {

using vidsyn::LibraryState;
using vidsyn::profile::ProfileFile;

// The file name at the end of a DOS path.
std::string BaseName(const std::string& path) {
    // The colon counts as a separator too, so "C:CARD.INI" gives "CARD.INI". A path without a
    // separator comes back whole, and one that ends in a separator gives an empty name.
    const std::size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The installation's files as the library names them on this machine.
struct Installation {
    std::string directory;
    // Empty when LoadFile returned nothing. The pointers made in CheckInstallation point into
    // these, so the Installation has to outlive that check.
    std::optional<CheckedFile> card, monitor, timing, adjust, install;
};

std::optional<CheckedFile> LoadFile(LibraryState& lib, simpc::SimulatedPc& pc,
                                    FileSnapshot& snapshot, ProfileFile which, FileRole role,
                                    bool required, Findings& findings) {
    const std::string path =
        vidsyn::profile::ProfileFilePath(lib, lib.monitor_profile, which, nullptr);
    if (which == ProfileFile::kCardFile && SameName(BaseName(path), "cardffff.ini")) {
        findings.Add(Severity::kError, BaseName(path), 0,
                     "the library knows no card on this machine, so it names the card file " +
                         BaseName(path) + ", which it never opens: no card data, no mode set");
        return std::nullopt;
    }
    auto text = ProfileText::Load(pc, path, BaseName(path));
    if (text) snapshot.Keep(text->host_path(), text->bytes());
    if (!text) {
        if (required)
            findings.Add(Severity::kError, BaseName(path), 0,
                         "the library reads this file as " + path +
                             ", but there is no such file: every value it would give takes its "
                             "default");
        return std::nullopt;
    }
    return CheckedFile{role, std::move(*text)};
}

Installation LoadInstallation(LibraryState& lib, simpc::SimulatedPc& pc, FileSnapshot& snapshot,
                              Findings& findings) {
    Installation in;
    in.directory = vidsyn::profile::InstallDirectory(lib, lib.monitor_profile);
    // On the INSTALL.INI path the library reads the card file's name and the monitor there.
    if (vidsyn::profile::WindowsVersionCode(lib) <= 800)
        in.install = LoadFile(lib, pc, snapshot, ProfileFile::kInstallFile, FileRole::kInstallFile,
                              true, findings);
    in.card =
        LoadFile(lib, pc, snapshot, ProfileFile::kCardFile, FileRole::kCardFile, true, findings);
    in.monitor = LoadFile(lib, pc, snapshot, ProfileFile::kMonitorFile, FileRole::kMonitorFile,
                          true, findings);
    in.timing = LoadFile(lib, pc, snapshot, ProfileFile::kTimingFile, FileRole::kTimingFile, true,
                         findings);
    in.adjust = LoadFile(lib, pc, snapshot, ProfileFile::kAdjustFile, FileRole::kAdjustFile, false,
                         findings);
    return in;
}

void CheckInstallation(LibraryState& lib, const Installation& in, Findings& findings) {
    // The trap check goes first and fills the same Findings that CheckConsistency later asks
    // through Explained(). In the other order one cause could be reported twice.
    for (const auto* f : {&in.install, &in.card, &in.monitor, &in.timing, &in.adjust})
        if (*f) CheckReaderTraps(lib, **f, findings);
    // A null pointer stands for a file that was not loaded. ADJUST.INI is not handed over: it gets
    // the trap check alone.
    InstallationFiles files;
    files.card = in.card ? &*in.card : nullptr;
    files.monitor = in.monitor ? &*in.monitor : nullptr;
    files.timing = in.timing ? &*in.timing : nullptr;
    files.install = in.install ? &*in.install : nullptr;
    CheckConsistency(lib, files, findings);
}

// Puts the snapshot in place of the library's system services, and the machine's back when
// it ends.
class SnapshotInUse {
  public:
    SnapshotInUse(LibraryState& lib, FileSnapshot& snapshot)
        : lib_(lib), before_(lib.platform.system) {
        lib_.platform.system = &snapshot;
    }
    ~SnapshotInUse() { lib_.platform.system = before_; }
    SnapshotInUse(const SnapshotInUse&) = delete;
    SnapshotInUse& operator=(const SnapshotInUse&) = delete;

  private:
    LibraryState& lib_;
    vidsyn::SystemServices* before_;
};

// Adds the plural s for every count but one: "0 errors", "1 error", "2 errors".
std::string Count(int n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// The findings quote the files' names, sections, keys and values: their bytes that a
// terminal would not show are written as \xHH.
void PrintText(const Installation& in, const Findings& findings, std::ostream& out) {
    out << "Installation " << simpc::PrintableText(in.directory) << "\n";
    int warnings = 0, notes = 0;
    for (const Finding& f : findings.list()) {
        out << simpc::PrintableText(f.file);
        if (f.line > 0) out << ":" << f.line;
        out << ": " << SeverityName(f.severity) << ": " << simpc::PrintableText(f.message) << "\n";
        warnings += f.severity == Severity::kWarning;
        notes += f.severity == Severity::kNote;
    }
    out << Count(findings.errors(), "error") << ", " << Count(warnings, "warning") << ", "
        << Count(notes, "note") << "\n";
}

nlohmann::ordered_json FindingsJson(const Installation& in, const Findings& findings) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Finding& f : findings.list()) {
        std::string path;
        // A finding carries just the base name, so the DOS path is looked up among the loaded
        // files. It stays empty for a file that could not be loaded, as in the finding that says
        // the file is missing.
        for (const auto* file : {&in.install, &in.card, &in.monitor, &in.timing, &in.adjust})
            if (*file && (*file)->text.name() == f.file) path = (*file)->text.dos_path();
        list.push_back({{"severity", SeverityName(f.severity)},
                        {"file", f.file},
                        {"path", path},
                        {"line", f.line},
                        {"message", f.message}});
    }
    return list;
}

int RunCheck(const ToolOptions& options, bool with_table) {
    auto session = MachineSession::Open(options, std::cerr);
    if (!session) return kExitNotFound;
    LibraryState& lib = session->lib();
    Findings findings;
    // The library reads the installation's files through the snapshot of them the check
    // took, for as long as the check runs.
    FileSnapshot snapshot(session->pc(), session->pc().drives());
    std::vector<SummaryRow> rows;
    Installation in;
    {
        const SnapshotInUse in_use(lib, snapshot);
        in = LoadInstallation(lib, session->pc(), snapshot, findings);
        CheckInstallation(lib, in, findings);
        if (with_table) rows = BuildSummary(lib, session->pc());
    }
    if (options.json) {
        const nlohmann::ordered_json result = {
            {"installation", in.directory},
            {"errors", findings.errors()},
            {"findings", FindingsJson(in, findings)},
            {"modes", SummaryJson(rows)},
        };
        // JSON escapes control bytes itself; a byte that is no part of UTF-8 text becomes
        // U+FFFD, so that the output is always JSON.
        std::cout << result.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                  << "\n";
    } else {
        PrintText(in, findings, std::cout);
        if (with_table) {
            std::cout << "\nModes of both display profiles, each set through VIDSYN:\n";
            PrintSummary(rows, std::cout);
        }
    }
    return findings.errors() > 0 ? kExitNotFound : kExitOk;
}

}  // namespace

void DefineCheckCommand(CLI::App& check, ToolOptions& options, int* exit_code) {
    check.add_flag("--json", options.json, "print the findings and the table as JSON");
    // The flag is written while the command line is parsed, after this function has returned, so
    // it lives on the heap and the callback's copy of the pointer keeps it alive. The options and
    // exit_code belong to the caller and must also last until the parse is over.
    auto findings_only = std::make_shared<bool>(false);
    check.add_flag("--findings-only", *findings_only,
                   "print the findings only, without the table and its mode sets");
    check.callback(
        [&options, exit_code, findings_only] { *exit_code = RunCheck(options, !*findings_only); });
}

}  // namespace vidsyn_tool
