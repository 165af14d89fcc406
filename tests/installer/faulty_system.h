// The installer's machine-folder system layer and the restart's DOS files with the file
// calls failing as a FaultPlan says (renames and replacements count as renames), and the
// installer's layer optionally without room on its local heap. Either can also crash at a
// chosen file call (see Crash).
#pragma once

#include "installer/machine_system.h"
#include "simpc/dos_files.h"
#include "tests/support/fault_plan.h"
#include "tests/support/machine_folder.h"

namespace installer_test {

// A program killed at its n-th file call: the calls before it are made, and from it on no
// call reaches the disk (each fails and does nothing; a close still gives the handle back, as
// the system does for a killed program). What the program does afterwards is what a killed
// one never did, so only the files count.
class Crash {
  public:
    // at: the call that is not made (1 = the first); 0 never crashes.
    explicit Crash(int at = 0) : at_(at) {}
    // Counts a file call; true when it is not made.
    bool Kills() {
        ++calls_;
        return at_ > 0 && calls_ >= at_;
    }
    // Whether the crash came: the program reached its at-th call.
    bool Happened() const { return at_ > 0 && calls_ >= at_; }

  private:
    int at_ = 0;
    int calls_ = 0;
};

class FaultySystem : public installer::MachineSystem {
  public:
    FaultySystem(const vidsyn_test::MachineFolder& machine, installer::InstallerUi& ui,
                 vidsyn_test::FaultPlan& plan)
        : MachineSystem(machine.path(), "C:\\WINDOWS", "A:\\INSTALL.EXE", ui), plan_(plan) {}

    installer::HFILE Lopen(const char* path, int mode) override;
    installer::HFILE Lcreat(const char* path, int attributes) override;
    installer::UINT Lread(installer::HFILE file, void* buffer, installer::UINT count) override;
    installer::UINT Lwrite(installer::HFILE file, const void* buffer,
                           installer::UINT count) override;
    installer::HFILE Lclose(installer::HFILE file) override;
    installer::HFILE CommitFile(installer::HFILE file) override;
    int RemoveFile(const char* path) override;
    int RenameFile(const char* from, const char* to) override;
    int ReplaceFile(const char* from, const char* to) override;
    void* LocalAlloc(installer::UINT flags, installer::UINT bytes) override;

    bool no_heap = false;
    Crash* crash = nullptr;

  private:
    bool Killed() { return crash != nullptr && crash->Kills(); }
    vidsyn_test::FaultPlan& plan_;
};

class FaultyFiles : public simpc::DosFiles {
  public:
    // Neither argument is copied: both must live as long as this wrapper.
    FaultyFiles(simpc::DosFiles& inner, vidsyn_test::FaultPlan& plan)
        : inner_(inner), plan_(plan) {}

    vidsyn::HFILE Lopen(const char* path, std::uint16_t mode) override;
    vidsyn::HFILE Lcreat(const char* path, std::uint16_t attributes) override;
    std::uint16_t Lread(vidsyn::HFILE file, void* buffer, std::uint16_t count) override;
    std::uint16_t Lwrite(vidsyn::HFILE file, const void* buffer, std::uint16_t count) override;
    vidsyn::HFILE Lclose(vidsyn::HFILE file) override;
    vidsyn::HFILE CommitFile(vidsyn::HFILE file) override;
    std::int16_t RemoveFile(const char* path) override;
    std::int16_t RenameFile(const char* from, const char* to) override;
    std::int16_t ReplaceFile(const char* from, const char* to) override;
    std::int16_t ReplaceAtStart(const char* from, const char* to) override;
    bool Exists(const char* path) override { return inner_.Exists(path); }

    Crash* crash = nullptr;

  private:
    bool Killed() { return crash != nullptr && crash->Kills(); }
    simpc::DosFiles& inner_;
    vidsyn_test::FaultPlan& plan_;
};

}  // namespace installer_test
