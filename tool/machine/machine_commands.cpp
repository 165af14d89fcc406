// "vidsyn machine": the simulated PC of a machine folder as the library will see it, so that a
// user can check a folder before running the library on it.
//
// Without --machine it shows the bundled example machine. A malformed folder is reported one
// "file:line: message" per line on standard error, with exit status 1.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "simpc/simulated_pc.h"
#include "tool/base/tool_context.h"
#include "tool/machine/machine_session.h"
#include "vidsyn/config/card_identification.h"
#include "vidsyn/profile/profile_locations.h"
#include "vidsyn/records/display_profile.h"
#include "vidsyn/records/library_state.h"

namespace vidsyn_tool {
namespace {

// Loads a machine folder as a simulated PC and prints what it holds and what the library would
// find there, as text or as JSON. DefineMachineCommand registers a callback that loads the folder,
// reports load errors or picks PrintText or PrintJson, and sets the exit code. Both printers take
// the settings from the PC's configuration and get the installation from FindInstallation, which
// runs the library's own look-up on a temporary state connected to that PC. The small text helpers
// serve PrintText alone.
std::string Hex(unsigned value, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, value);
    return buffer;
}

// The Configuration Manager's answer for a devnode, or why there is none.
std::string DevnodeText(const simpc::MachineConfig& c, std::uint32_t devnode) {
    auto it = c.devnodes.find(devnode);
    return it == c.devnodes.end() ? "(not in [devnodes]: CM_Get_Device_ID fails)" : it->second;
}

// Whether the registry holds the ENUM key of a devnode's device.
std::string EnumKeyNote(const simpc::SimulatedPc& pc, std::uint32_t devnode) {
    // An unknown devnode gets no note, because DevnodeText already reports it in the same output
    // line.
    auto it = pc.config().devnodes.find(devnode);
    if (it == pc.config().devnodes.end()) return "";
    return pc.registry().HasKey("ENUM\\" + it->second)
               ? ""
               : "  (no ENUM\\" + it->second + " key in the registry)";
}

std::string Drives(const simpc::SimulatedPc& pc) {
    std::string drives;
    for (const std::string& root : pc.drives().DriveRoots())
        drives += (drives.empty() ? "" : " ") + root;
    return drives.empty() ? "(none)" : drives;
}

// The installation directory and the profile files in it, found by the library's own rules
// on a library state of its own.
struct Installation {
    // The directory stays empty when the look-up finds none; the file list is filled in either
    // case.
    std::uint16_t version_code = 0;
    std::string directory;
    std::vector<std::pair<std::string, bool>> files;  // TIMING\name, present
};

// The card file the library opens: named after the identifier hw_detect reports once it is
// known to be one of the library's cards (cardFFFF.ini otherwise), or on Windows 3.1 the one
// INSTALL.INI names, as card identification names it at start-up.
std::string LibraryCardFile(vidsyn::LibraryState& lib, const simpc::SimulatedPc& pc) {
    vidsyn::DisplayProfile& profile = lib.monitor_profile;
    profile.card_id = pc.config().card_detect ? static_cast<std::int16_t>(pc.config().card_id)
                                              : vidsyn::config::kNoCard;
    vidsyn::config::ValidateCardId(profile);
    vidsyn::config::IdentifyCardAndMonitor(lib, profile);
    return profile.card_file;
}

// Takes the PC by non-const reference because the library state needs it as its platform and
// because the trace is emptied at the end.
Installation FindInstallation(simpc::SimulatedPc& pc) {
    auto lib = std::make_unique<vidsyn::LibraryState>();
    // Must be set before the calls below: WindowsVersionCode and InstallDirectory are handed no
    // other link to this PC.
    lib->platform = &pc;
    Installation found;
    found.version_code = static_cast<std::uint16_t>(vidsyn::profile::WindowsVersionCode(*lib));
    found.directory = vidsyn::profile::InstallDirectory(*lib, lib->monitor_profile);
    const std::string card_file = LibraryCardFile(*lib, pc);
    // The list fixes the order in which PrintText shows the files. When no card file is named, the
    // bracketed text takes its place, so the entry still appears in both outputs.
    for (const std::string& name :
         {std::string("MONITOR.INI"), std::string("TIMING.INI"),
          card_file.empty() ? std::string("(no card file named)") : card_file,
          std::string("INSTALL.INI"), std::string("ADJUST.INI")}) {
        const std::string file = std::string("TIMING\\") + name;
        const std::string path = found.directory.empty() ? file : found.directory + "\\" + file;
        found.files.emplace_back(file, pc.drives().HostPath(path.c_str(), false).has_value());
    }
    pc.TakeTraceText();  // the look-up is not part of what the library did
    return found;
}

void PrintText(simpc::SimulatedPc& pc, std::ostream& out) {
    const simpc::MachineConfig& c = pc.config();
    // Zeroed, so it reads as an empty string should the call write nothing.
    char windows_dir[260] = {};
    pc.GetWindowsDirectory(windows_dir, sizeof windows_dir);
    const std::uint32_t version = pc.GetVersion();
    const std::string system_ini = std::string(windows_dir) + "\\SYSTEM.INI";
    // Done before the first output, since its results are needed in several places of the report.
    const Installation installation = FindInstallation(pc);
    // The int() casts make the version print as numbers even if the fields are byte types, which a
    // stream would write as characters. A minor version below 10 gets a leading zero: 4 and 0
    // print as 4.00, 3 and 10 as 3.10.
    out << "machine folder   " << pc.folder().string() << "\n"
        << "drives           " << Drives(pc) << "\n"
        << "windows          version " << int(c.windows_major) << "."
        << (c.windows_minor < 10 ? "0" : "") << int(c.windows_minor) << ", GetVersion "
        << Hex(version, 8) << ", library version code " << Hex(installation.version_code, 4) << "\n"
        << "                 directory " << windows_dir << ", SYSTEM.INI "
        << (pc.drives().HostPath(system_ini.c_str(), false) ? "present" : "missing") << "\n"
        << "installation     "
        << (installation.directory.empty() ? "(none: SYSTEM.INI names no tavkpath)"
                                           : installation.directory)
        << "\n";
    for (const auto& [file, present] : installation.files)
        out << "                 " << file << (present ? " present" : " missing") << "\n";
    // The id and text are the configured ones and are printed even when the DLL cannot be loaded,
    // a case in which LibraryCardFile works with kNoCard instead.
    out << "card             tavkhw.dll " << (c.card_detect ? "loads" : "cannot be loaded")
        << ", hw_detect 4 -> " << Hex(c.card_id, 4) << ", 7 -> \"" << c.card_text << "\"\n"
        << "                 memory " << c.card_memory_mib << " MiB, memory-mapped selector "
        << Hex(c.mmio_selector, 4) << ", vertical retrace "
        << (c.card_retrace ? "yes" : "never comes") << "\n"
        << "bios             INT 10h 4F80h "
        << (c.bios_signature ? "answers the vendor signature" : "leaves AX unchanged") << "\n"
        << "display device   " << (c.display_device ? "entry point offered" : "no entry point")
        << ", flags " << Hex(c.display_flags, 4)
        << ((c.display_flags & 0x80) ? " (monitor information not valid)" : "") << "\n"
        << "                 adapter devnode " << c.adapter_devnode << " = "
        << DevnodeText(c, c.adapter_devnode) << EnumKeyNote(pc, c.adapter_devnode) << "\n"
        << "                 monitor devnode " << c.monitor_devnode << " = "
        << DevnodeText(c, c.monitor_devnode) << EnumKeyNote(pc, c.monitor_devnode) << "\n"
        << "devnodes        ";
    // The label above ends without a blank because each entry, like this text, brings its own.
    if (c.devnodes.empty()) out << " (none)";
    for (const auto& [devnode, id] : c.devnodes) out << " " << devnode << "=" << id;
    out << "\n"
        << "user             PostMessage " << (c.user_postmessage ? "exported" : "not exported")
        << "\n"
        << "registry\n";
    // The dump is taken apart into lines only to indent each one under the heading.
    std::istringstream dump(pc.registry().Dump());
    for (std::string line; std::getline(dump, line);) out << "  " << line << "\n";
}

void PrintJson(simpc::SimulatedPc& pc, std::ostream& out) {
    const simpc::MachineConfig& c = pc.config();
    // Created as an object explicitly, so that a machine without devnodes gives {} and not null.
    // The registry and files below need the same.
    nlohmann::json devnodes = nlohmann::json::object();
    // JSON object keys are strings, so the devnode number is converted.
    for (const auto& [devnode, id] : c.devnodes) devnodes[std::to_string(devnode)] = id;
    nlohmann::json registry = nlohmann::json::object();
    for (const std::string& path : pc.registry().KeyPaths()) {
        const auto values = pc.registry().Values(path);
        // Must come before the indexing below, which would create an entry for the path; keys
        // without values are thus left out.
        if (values.empty()) continue;
        nlohmann::json& key = registry["HKEY_LOCAL_MACHINE\\" + path];
        for (const simpc::RegistryValue& value : values) key[value.name] = value.data;
    }
    const Installation installation = FindInstallation(pc);
    nlohmann::json files = nlohmann::json::object();
    for (const auto& [file, present] : installation.files) files[file] = present;
    // A nested list turns into an object only when each of its elements is a pair starting with a
    // string. That is why a single member such as "signature" has double braces: with one pair it
    // would become an array. Numbers stay plain here, where PrintText shows several in
    // hexadecimal.
    nlohmann::json j = {
        {"folder", pc.folder().string()},
        {"installation",
         {{"version_code", installation.version_code},
          {"directory", installation.directory},
          {"files", files}}},
        {"windows",
         {{"version", std::to_string(c.windows_major) + "." + (c.windows_minor < 10 ? "0" : "") +
                          std::to_string(c.windows_minor)},
          {"get_version", c.VersionCode()},
          {"directory", c.windows_directory}}},
        {"card",
         {{"detect", c.card_detect},
          {"id", c.card_id},
          {"text", c.card_text},
          {"memory_mib", c.card_memory_mib},
          {"selector", c.mmio_selector},
          {"retrace", c.card_retrace}}},
        {"bios", {{"signature", c.bios_signature}}},
        {"display",
         {{"device", c.display_device},
          {"flags", c.display_flags},
          {"adapter", c.adapter_devnode},
          {"monitor", c.monitor_devnode}}},
        {"devnodes", devnodes},
        {"user", {{"postmessage", c.user_postmessage}}},
        {"registry", registry}};
    // The library sorts object keys by name, so the output order differs from the order written
    // above; 2 is the indent.
    out << j.dump(2) << "\n";
}

}  // namespace

void DefineMachineCommand(CLI::App& machine, ToolOptions& options, int* exit_code) {
    machine.require_subcommand(0, 1);
    machine.callback([&machine, &options, exit_code] {
        if (!machine.get_subcommands().empty()) return;  // a subcommand does its own work
        const std::string folder =
            options.machine_dir.empty() ? ExampleMachineFolder().string() : options.machine_dir;
        simpc::LoadErrors errors;
        auto pc = simpc::SimulatedPc::Load(folder, errors);
        if (!pc) {
            for (const auto& error : errors) PrintToolError(options, error.Text());
            *exit_code = kExitNotFound;
            return;
        }
        if (options.json)
            PrintJson(*pc, std::cout);
        else
            PrintText(*pc, std::cout);
        *exit_code = kExitOk;
    });
}

}  // namespace vidsyn_tool
