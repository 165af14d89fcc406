// An installation that stops at any point (the program killed, the power gone) never leaves
// WININIT.INI naming a partial VSYNCTL.001, and the next installation clears what it left.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/installer/faulty_system.h"
#include "tests/installer/installer_fixture.h"
#include "tool/base/tool_context.h"
#include "tool/machine/restart_commands.h"

namespace installer_test {
namespace {

namespace fs = std::filesystem;

constexpr const char kEntry[] =
    "[rename]\r\nC:\\WINDOWS\\SYSTEM\\VSYNCTL.DLL=C:\\WINDOWS\\SYSTEM\\VSYNCTL.001\r\n";

struct InterruptedCase {
    const char* name;
    bool earlier_installation;  // a first installation is pending: its copy and its entry
};

void PrintTo(const InterruptedCase& c, std::ostream* out) {
    *out << c.name;
}

class InterruptedInstallTest : public InstallerTest,
                               public ::testing::WithParamInterface<InterruptedCase> {
  protected:
    const std::string earlier_copy = Pattern(3000);
    const std::string new_copy = Pattern(5000);

    void Prepare() {
        for (const char* left : {kTemporaryTarget, kCopyTarget, kWininit, "C/WINDOWS/WININIT.TMP"})
            fs::remove(machine.path() / left);
        if (GetParam().earlier_installation) {
            machine.Write(kTemporaryTarget, earlier_copy);
            machine.Write(kWininit, kEntry);
        }
        machine.Write("A/VSYNCTL.DLL", new_copy);
        ui = RecordingUi{};
    }
};

// A crash at every file call of the installation (its calls up to there made, none after).
// Whatever it left, VSYNCTL.001 is a complete copy whenever WININIT.INI names it; the next
// installation then succeeds and leaves no copy of its own behind, and the restart puts the
// new library in place.
TEST_P(InterruptedInstallTest, CrashAtAnyCallLeavesNoPartialCopyPending) {
    vidsyn_test::FaultPlan none;
    int crashes = 0;
    for (int at = 1;; ++at) {
        ASSERT_LT(at, 1000);
        Prepare();
        Crash crash(at);
        {
            FaultySystem system(machine, ui, none);
            system.crash = &crash;
            RunOn(system);
        }
        if (!crash.Happened()) break;
        ++crashes;
        const std::string where = "crash at call " + std::to_string(at);
        const std::string copy = machine.Read(kTemporaryTarget);
        EXPECT_TRUE(copy == new_copy || copy == earlier_copy || copy == "<missing>")
            << where << ": VSYNCTL.001 holds " << copy.size() << " bytes";
        const std::string wininit = machine.Read(kWininit);
        EXPECT_TRUE(wininit == kEntry || wininit == "<missing>") << where << ": " << wininit;
        if (wininit == kEntry) {
            EXPECT_NE(copy, "<missing>") << where;
        }
        EXPECT_EQ(machine.Read(kOldLibrary), kOldLibraryContent) << where;

        ui = RecordingUi{};
        ASSERT_EQ(Run(), 1) << where;
        ASSERT_EQ(ui.messages.size(), 1u) << where;
        EXPECT_EQ(ui.messages[0].text, installer::kSuccessText) << where;
        EXPECT_EQ(machine.Read(kTemporaryTarget), new_copy) << where;
        EXPECT_FALSE(machine.Exists(kCopyTarget)) << where;
        EXPECT_FALSE(machine.Exists("C/WINDOWS/WININIT.TMP")) << where;

        std::ostringstream out;
        EXPECT_EQ(vidsyn_tool::RestartMachine(machine.path(), false, out, out),
                  vidsyn_tool::kExitOk)
            << where << ": " << out.str();
        EXPECT_EQ(machine.Read(kOldLibrary), new_copy) << where;
        machine.Write(kOldLibrary, kOldLibraryContent);
        fs::remove(machine.path() / "C/WINDOWS/WININIT.BAK");
    }
    EXPECT_GT(crashes, 10);
}

INSTANTIATE_TEST_SUITE_P(Installations, InterruptedInstallTest,
                         ::testing::Values(InterruptedCase{"FirstInstallation", false},
                                           InterruptedCase{"SecondInstallation", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The installer's calls that decide what a power loss leaves, in the order it makes them.
class RecordingSystem : public installer::MachineSystem {
  public:
    RecordingSystem(const vidsyn_test::MachineFolder& machine, installer::InstallerUi& ui)
        : MachineSystem(machine.path(), "C:\\WINDOWS", "A:\\INSTALL.EXE", ui) {}

    installer::HFILE Lcreat(const char* path, int attributes) override {
        const installer::HFILE file = MachineSystem::Lcreat(path, attributes);
        names_[file] = path;
        return file;
    }
    installer::HFILE CommitFile(installer::HFILE file) override {
        calls.push_back("commit " + names_[file]);
        return MachineSystem::CommitFile(file);
    }
    int RenameFile(const char* from, const char* to) override {
        calls.push_back(std::string("rename ") + from + " " + to);
        return MachineSystem::RenameFile(from, to);
    }
    int ReplaceFile(const char* from, const char* to) override {
        calls.push_back(std::string("replace ") + from + " " + to);
        return MachineSystem::ReplaceFile(from, to);
    }
    int MessageBox(installer::HWND owner, const char* text, const char* caption,
                   installer::UINT type) override {
        calls.push_back(std::string("message ") + caption);
        return MachineSystem::MessageBox(owner, text, caption, type);
    }

    std::vector<std::string> calls;

  private:
    std::map<installer::HFILE, std::string> names_;
};

// The copy's bytes reach the disk before it becomes VSYNCTL.001, that rename is written
// through before the entry naming it is written, the entry reaches the disk before the
// rename that publishes it, and success is shown only after all of them.
TEST_F(InstallerTest, WritesReachTheDiskBeforeWhatDependsOnThem) {
    machine.Write("A/VSYNCTL.DLL", Pattern(3000));
    RecordingSystem system(machine, ui);
    ASSERT_EQ(RunOn(system), 1);
    const std::vector<std::string> expected = {
        "commit C:\\WINDOWS\\SYSTEM\\VSYNCTL.TMP",
        "replace C:\\WINDOWS\\SYSTEM\\VSYNCTL.TMP C:\\WINDOWS\\SYSTEM\\VSYNCTL.001",
        "commit C:\\WINDOWS\\WININIT.TMP",
        "rename C:\\WINDOWS\\WININIT.TMP C:\\WINDOWS\\WININIT.INI",
        "message Installation successfully executed",
    };
    EXPECT_EQ(system.calls, expected);
}

}  // namespace
}  // namespace installer_test
