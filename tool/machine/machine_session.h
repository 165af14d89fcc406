// One library lifetime on a simulated PC, for the commands that run the library: the machine
// folder given with --machine, or else a private temporary copy of the bundled example
// machine, so that what the library writes never changes the bundled files. Opening a session
// starts the global library on the machine, as loading it does on a real PC; closing it
// detaches the library from the machine and removes the temporary copy.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>

#include "simpc/simulated_pc.h"
#include "tool/base/tool_context.h"
#include "vidsyn/records/library_state.h"

namespace vidsyn_tool {

// The bundled example machine: the copy installed with the program (share/vidsyn/machine
// beside its bin folder) when there is one, else the one in the source tree it was built from.
std::filesystem::path ExampleMachineFolder();

class MachineSession {
  public:
    // Loads the machine and starts the library on it. Returns null after printing the
    // machine's load errors, one per line, to errors.
    static std::unique_ptr<MachineSession> Open(const ToolOptions& options, std::ostream& errors);
    // As Open, but without --machine on the bundled example machine where it lies, not on a
    // copy: for a command that only reads the machine and calls nothing of the library that
    // writes a profile file (a copy costs four times what such a command takes on its own).
    static std::unique_ptr<MachineSession> OpenForReading(const ToolOptions& options,
                                                          std::ostream& errors);
    ~MachineSession();
    MachineSession(const MachineSession&) = delete;
    MachineSession& operator=(const MachineSession&) = delete;

    simpc::SimulatedPc& pc() { return *pc_; }
    // The global library state, started on this machine.
    vidsyn::LibraryState& lib();
    // The machine folder in use (the temporary copy when none was given).
    const std::filesystem::path& folder() const { return folder_; }

  private:
    MachineSession() = default;
    static std::unique_ptr<MachineSession> OpenFolder(const ToolOptions& options, bool copy_example,
                                                      std::ostream& errors);

    std::filesystem::path folder_;
    bool temporary_ = false;
    std::unique_ptr<simpc::SimulatedPc> pc_;
};

}  // namespace vidsyn_tool
