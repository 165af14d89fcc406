// A machine folder in a fresh temporary directory, removed again when the test ends.
//
// It starts with drive C/ holding an empty WINDOWS folder and a machine.ini with no keys, so
// Load() gives a machine with every default. Tests write the files they need with Write().
// ProfileMachine adds the installation's profile folder, and MachineLibrary a library state
// on the simulated PC of a folder.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "simpc/simulated_pc.h"
#include "vidsyn/records/library_state.h"

namespace vidsyn_test {

// The profile files' folder of the installation inside a machine folder.
inline constexpr const char* kTimingFolder = "C/WINDOWS/TAVK/TIMING/";

class MachineFolder {
  public:
    MachineFolder();
    // A copy of an existing machine folder (the bundled example, for instance).
    explicit MachineFolder(const std::filesystem::path& copy_of);
    ~MachineFolder();
    MachineFolder(const MachineFolder&) = delete;
    MachineFolder& operator=(const MachineFolder&) = delete;

    const std::filesystem::path& path() const { return root_; }
    // Writes a file at a host path relative to the folder ("C/WINDOWS/SYSTEM.INI",
    // "machine.ini"), making its folders.
    void Write(const std::string& relative_path, const std::string& content) const;
    // The content of a file, or "<missing>" when it does not exist.
    std::string Read(const std::string& relative_path) const;
    bool Exists(const std::string& relative_path) const;
    // Makes a folder (and its parents).
    void MakeFolder(const std::string& relative_path) const;

    // Loads the folder; a load error fails the calling test and gives null.
    std::unique_ptr<simpc::SimulatedPc> Load() const;
    // Loads the folder and returns its errors, one "file:line: message" per line, with the
    // folder's path left out ("machine.ini:3: ...").
    std::string LoadErrorsText() const;

  private:
    std::filesystem::path root_;
};

// A machine folder with the installation's profile folder, for the configuration and
// start-up tests.
class ProfileMachine : public MachineFolder {
  public:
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
    vidsyn::DisplayProfile& monitor() { return lib->monitor_profile; }

    std::unique_ptr<simpc::SimulatedPc> pc;
    std::unique_ptr<vidsyn::LibraryState> lib;
};

}  // namespace vidsyn_test
