// Loading a machine folder into a simulated PC; its Windows side is in simulated_windows.cpp,
// its hardware in simulated_hardware.cpp.
#include "simpc/simulated_pc.h"

#include <system_error>

namespace simpc {
namespace fs = std::filesystem;
using namespace vidsyn;

std::unique_ptr<SimulatedPc> SimulatedPc::Load(const fs::path& folder, LoadErrors& errors) {
    const std::size_t before = errors.size();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        errors.push_back({folder.string(), 0, "not a machine folder (no such folder)"});
        return nullptr;
    }
    MachineConfig config = LoadMachineConfig(folder / "machine.ini", errors);
    Registry registry;
    std::string registry_text;
    if (ReadWholeFile(folder / "registry.reg", registry_text))
        registry = Registry::Parse(registry_text, (folder / "registry.reg").string(), errors);
    DosDrives drives(folder);
    if (errors.size() == before) {
        const auto windows = drives.HostPath(config.windows_directory.c_str(), false);
        if (!windows)
            errors.push_back({(folder / "machine.ini").string(), 0,
                              "the Windows directory " + config.windows_directory +
                                  " does not exist on the machine's drives"});
        else if (!fs::is_directory(*windows, ec))
            errors.push_back({(folder / "machine.ini").string(), 0,
                              "the Windows directory " + config.windows_directory +
                                  " is a file on the machine's drives, not a folder"});
    }
    if (errors.size() != before) return nullptr;
    return std::make_unique<SimulatedPc>(std::move(drives), std::move(config), std::move(registry));
}

std::unique_ptr<SimulatedPc> SimulatedPc::ForHostFiles() {
    return std::make_unique<SimulatedPc>(DosDrives::HostFiles(), MachineConfig{});
}

SimulatedPc::SimulatedPc(DosDrives drives, MachineConfig config, Registry registry)
    : SimulatedHardware(std::move(config)),
      folder_(drives.machine_root()),
      drives_(std::move(drives)),
      registry_(std::move(registry)) {}

bool SimulatedPc::SaveRegistry() const {
    return !folder_.empty() && registry_.Save(folder_ / "registry.reg");
}

}  // namespace simpc
