// The installer test fixture.
#include "tests/installer/installer_fixture.h"

#include <filesystem>

#include "simpc/folder_lock.h"

namespace installer_test {

// Runs the installer on a machine folder that already holds the old library: Run opens a system on
// it and RunOn hands that to WINMAIN. The dialog is answered with the preset button once; a second
// wait on the same record fails the test and answers with cancel.
int RecordingUi::WaitForButton(const installer::DialogScreen& screen) {
    dialogs.push_back(screen);
    if (dialogs.size() == 1) return button;
    ADD_FAILURE() << "the dialog stayed open after a button was pressed";
    return installer::IDCANCEL;
}

std::string Pattern(std::size_t n) {
    std::string bytes(n, '\0');
    // Adding i / 2048 sets the blocks apart, as 7 * 2048 is a multiple of 256: byte 0 is 0 and
    // byte 2048 is 1.
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + i / 2048) & 0xFF);
    return bytes;
}

InstallerTest::InstallerTest() {
    machine.Write(kOldLibrary, kOldLibraryContent);
}

int InstallerTest::Run(const std::string& module) {
    std::string error;
    auto system = installer::MachineSystem::Open(machine.path(), module, ui, error);
    if (!system) {
        ADD_FAILURE() << error;
        return -1;
    }
    return RunOn(*system);
}

int InstallerTest::RunOn(installer::MachineSystem& system) {
    return installer::WINMAIN(system, system.Instance(), system.PreviousInstance(), "", 1);
}

std::map<std::string, std::string> InstallerTest::Snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(machine.path())) {
        std::string relative = std::filesystem::relative(entry.path(), machine.path()).string();
        if (relative == installer::kLockFileName || relative == simpc::kWriteLockFileName) continue;
        // Folders are listed too, so a new empty one shows as a difference.
        files[relative] = entry.is_regular_file() ? machine.Read(relative) : "<folder>";
    }
    return files;
}

}  // namespace installer_test
