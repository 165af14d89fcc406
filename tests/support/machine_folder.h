// A machine folder in a fresh temporary directory, removed again when the test ends.
//
// It starts with drive C/ holding an empty WINDOWS folder and a machine.ini with no keys, so
// Load() gives a machine with every default. Tests write the files they need with Write().
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "simpc/simulated_pc.h"

namespace vidsyn_test {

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

}  // namespace vidsyn_test
