// "vidsyn profile get|put": one key or section of one profile file, read and written by the
// library's own INI engine, so that what is printed is exactly what the library sees.
//
// With --machine the file is a DOS path on the machine's drives; without it, a host path.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "simpc/folder_lock.h"
#include "simpc/simulated_pc.h"
#include "tool/base/tool_context.h"
#include "tool/machine/entry_problem.h"
#include "vidsyn/profile/profile_reader.h"
#include "vidsyn/profile/profile_writer.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/records/profile_state.h"

namespace vidsyn_tool {
namespace {

struct ProfileArguments {
    std::string file;
    std::string section;
    std::string key;
    std::string value;
    std::string default_text;
    bool has_default = false;
};

// Whether a path starts with a drive letter and a colon ("C:\WINDOWS\..."): a DOS path,
// which names no file of the host.
bool IsDosPath(const std::string& file) {
    return file.size() >= 2 && file[1] == ':' &&
           ((file[0] >= 'A' && file[0] <= 'Z') || (file[0] >= 'a' && file[0] <= 'z'));
}

// The platform the command works on: the machine folder, or the host's files. A DOS path
// without a machine is refused: as a host path it would be a file of that literal name in
// the working folder.
std::unique_ptr<simpc::SimulatedPc> OpenPlatform(const ToolOptions& options,
                                                 const std::string& file) {
    if (options.machine_dir.empty() && IsDosPath(file)) {
        PrintToolError(options, file +
                                    ": a DOS path, but no machine folder is given: add "
                                    "--machine DIR (without it, FILE is a host path)");
        return nullptr;
    }
    if (options.machine_dir.empty()) return simpc::SimulatedPc::ForHostFiles();
    simpc::LoadErrors errors;
    auto pc = simpc::SimulatedPc::Load(options.machine_dir, errors);
    for (const auto& error : errors) PrintToolError(options, error.Text());
    return pc;
}

// Why no file of that path can be there: the drives refuse the path. Empty otherwise.
std::string PathProblem(const simpc::DosDrives& drives, const std::string& file) {
    if (drives.FullPath(file.c_str()) && drives.HostPath(file.c_str(), true)) return "";
    return drives.host_mode() ? "no such folder"
                              : "the path is refused (outside the machine's drives, a device "
                                "name, a name DOS does not allow, or no such folder)";
}

// Why a file cannot be read or written, when the path or the file itself says so: a path the
// drives refuse, a missing file, a read-only file. Empty otherwise.
std::string FileProblem(const simpc::DosDrives& drives, const std::string& file) {
    if (std::string problem = EntryProblem(drives, file); !problem.empty()) return problem;
    if (std::string problem = PathProblem(drives, file); !problem.empty()) return problem;
    auto host = drives.HostPath(file.c_str(), false);
    std::error_code error;
    if (!host || !std::filesystem::exists(*host, error)) return "no such file";
    return "";
}

// Prints a section listing: lines separated by NULs, ended by an empty line.
void PrintListing(const char* buffer, std::uint16_t length) {
    const char* line = buffer;
    while (*line != '\0' && line < buffer + length + 1) {
        std::string text(line);
        std::cout << text << "\n";
        line += text.size() + 1;
    }
}

int RunGet(const ToolOptions& options, const ProfileArguments& args) {
    auto pc = OpenPlatform(options, args.file);
    if (!pc) return kExitNotFound;
    auto lib = std::make_unique<vidsyn::LibraryState>();
    lib->platform = pc.get();
    std::vector<char> buffer(vidsyn::kSectionBufferSize, '\0');
    const char* key = args.key.empty() ? nullptr : args.key.c_str();
    const char* default_text = args.has_default ? args.default_text.c_str() : nullptr;
    std::uint16_t length = vidsyn::profile::ProfileGetString(
        *lib, args.section.c_str(), key, default_text, buffer.data(),
        static_cast<std::uint16_t>(buffer.size()), args.file.c_str());
    // The default stands for a value the file does not hold; a path that names no file at
    // all is still told, so that a mistyped path is not taken for a missing key.
    if (const std::string refused = PathProblem(pc->drives(), args.file);
        length > 0 && !refused.empty()) {
        std::cerr << "vidsyn: " << args.file << ": " << refused << "; the default is printed\n";
    }
    if (length == 0) {
        const std::string missing = FileProblem(pc->drives(), args.file);
        if (!missing.empty()) {
            PrintToolError(options, args.file + ": " + missing);
            return kExitNotFound;
        }
        PrintToolError(options, (key ? "no key \"" + args.key + "\" in" : "no lines in") +
                                    std::string(" section [") + args.section + "] of " + args.file);
        return kExitNotFound;
    }
    if (key)
        std::cout << buffer.data() << "\n";
    else
        PrintListing(buffer.data(), length);
    return kExitOk;
}

int RunPut(const ToolOptions& options, const ProfileArguments& args) {
    auto pc = OpenPlatform(options, args.file);
    if (!pc) return kExitNotFound;
    auto lib = std::make_unique<vidsyn::LibraryState>();
    lib->platform = pc.get();
    // Another write into the machine folder (a store, an installation) waits for this one.
    std::unique_ptr<simpc::FolderLock> lock;
    if (!pc->drives().host_mode()) {
        lock = std::make_unique<simpc::FolderLock>(options.machine_dir, simpc::kWriteLockFileName,
                                                   /*wait=*/true);
        if (!lock->held()) {
            PrintToolError(options, "profile put: " + lock->file().string() + " " +
                                        lock->problem() + "; nothing was written");
            return kExitNotFound;
        }
    }
    int written = vidsyn::profile::ProfilePutString(*lib, args.section.c_str(), args.key.c_str(),
                                                    args.value.c_str(), args.file.c_str());
    if (written != 1) {
        const std::string problem = FileProblem(pc->drives(), args.file);
        PrintToolError(options, "could not write " + args.key + " in section [" + args.section +
                                    "] of " + args.file +
                                    (problem.empty() ? "" : " (" + problem + ")") +
                                    "; the file is unchanged");
        return kExitNotFound;
    }
    return kExitOk;
}

}  // namespace

void DefineProfileCommand(CLI::App& profile, ToolOptions&, int*) {
    profile.require_subcommand(1);
    // Set before get and put are added, so that their help ends with it too.
    profile.footer(
        "FILE is a DOS path on the machine's drives with --machine (C:\\WINDOWS\\...), "
        "otherwise a host path.\n");
}

void DefineProfileGetCommand(CLI::App& get, ToolOptions& options, int* exit_code) {
    auto args = std::make_shared<ProfileArguments>();
    get.add_option("FILE", args->file, "profile file")->required();
    get.add_option("SECTION", args->section, "section name (case ignored)")->required();
    get.add_option("KEY", args->key, "key name (case ignored)");
    get.add_option("--default", args->default_text, "printed when the key or section is missing")
        ->each([args](const std::string&) { args->has_default = true; });
    get.callback([&options, args, exit_code] { *exit_code = RunGet(options, *args); });
}

void DefineProfilePutCommand(CLI::App& put, ToolOptions& options, int* exit_code) {
    auto args = std::make_shared<ProfileArguments>();
    put.add_option("FILE", args->file, "profile file")->required();
    put.add_option("SECTION", args->section, "section name (case ignored)")->required();
    put.add_option("KEY", args->key, "key name (case ignored)")->required();
    put.add_option("VALUE", args->value, "the new value")->required();
    put.callback([&options, args, exit_code] { *exit_code = RunPut(options, *args); });
}

}  // namespace vidsyn_tool
