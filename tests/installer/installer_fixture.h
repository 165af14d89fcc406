// A machine folder with the old library installed, and the installer run on it with a user
// interface that presses a chosen button and records what it was shown.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "installer/installer_core.h"
#include "installer/installer_ui.h"
#include "installer/machine_system.h"
#include "tests/support/machine_folder.h"

namespace installer_test {

class RecordingUi : public installer::InstallerUi {
  public:
    int WaitForButton(const installer::DialogScreen& screen) override;
    void CloseDialog() override { ++closed; }
    void ShowMessage(const installer::MessageScreen& message) override {
        messages.push_back(message);
    }

    int button = installer::IDOK;  // pressed the first time the dialog waits
    std::vector<installer::DialogScreen> dialogs;
    std::vector<installer::MessageScreen> messages;
    int closed = 0;
};

// Host paths of the files the installer deals with, relative to the machine folder.
constexpr const char kOldLibrary[] = "C/WINDOWS/SYSTEM/VSYNCTL.DLL";
constexpr const char kTemporaryTarget[] = "C/WINDOWS/SYSTEM/VSYNCTL.001";
constexpr const char kCopyTarget[] = "C/WINDOWS/SYSTEM/VSYNCTL.TMP";  // the copy under way
constexpr const char kWininit[] = "C/WINDOWS/WININIT.INI";
constexpr const char kOldLibraryContent[] = "old library";

// n bytes that differ from block to block, so that a lost or repeated block shows.
std::string Pattern(std::size_t n);

class InstallerTest : public ::testing::Test {
  protected:
    InstallerTest();

    // Runs the installer started as module; returns what WINMAIN returns.
    int Run(const std::string& module = "A:\\INSTALL.EXE");
    // Runs the installer on a system layer made by the test (fault injection).
    int RunOn(installer::MachineSystem& system);

    // Every file of the machine folder with its content, the lock files left out.
    std::map<std::string, std::string> Snapshot() const;

    vidsyn_test::MachineFolder machine;
    RecordingUi ui;
};

}  // namespace installer_test
