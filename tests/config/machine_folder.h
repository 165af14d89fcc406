// Machine folders for the configuration and start-up tests: a temporary machine folder with
// a helper for the profile files of its installation directory, and a library state
// attached to the simulated PC loaded from it.
#pragma once

#include <memory>
#include <string>

#include "simpc/simulated_pc.h"
#include "tests/support/machine_folder.h"
#include "vidsyn/records/library_state.h"

namespace vidsyn_test {

class ProfileMachine : public MachineFolder {
  public:
    static constexpr const char* kTimingFolder = "C/WINDOWS/TAVK/TIMING/";

    ProfileMachine() { MakeFolder(kTimingFolder); }
    // Writes a profile file of the installation directory (MONITOR.INI, card021A.ini, ...).
    void WriteProfile(const std::string& file_name, const std::string& text) const {
        Write(std::string(kTimingFolder) + file_name, text);
    }
};

// A library state on the simulated PC of a machine folder, before start-up.
struct MachineLibrary {
    explicit MachineLibrary(const MachineFolder& folder)
        : pc(folder.Load()), lib(std::make_unique<vidsyn::LibraryState>()) {
        lib->platform = pc.get();
    }
    vidsyn::config::DisplayProfile& monitor() { return lib->monitor_profile; }

    std::unique_ptr<simpc::SimulatedPc> pc;
    std::unique_ptr<vidsyn::LibraryState> lib;
};

}  // namespace vidsyn_test
