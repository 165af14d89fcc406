// Where the system is of the NT family, which never reads WININIT.INI, the installer asks for
// the replacement through MoveFileEx's delayed move instead; Windows 3.x and 9x keep the
// WININIT.INI entry and are never asked for a delayed move.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/installer/installer_fixture.h"

namespace installer_test {
namespace {

// A system layer that reports the version it is given and records each delayed move.
class VersionedSystem : public installer::MachineSystem {
  public:
    VersionedSystem(const vidsyn_test::MachineFolder& machine, installer::InstallerUi& ui,
                    std::uint32_t version, bool move_succeeds)
        : MachineSystem(machine.path(), "C:\\WINDOWS", "A:\\INSTALL.EXE", ui),
          version_(version),
          move_succeeds_(move_succeeds) {}

    std::uint32_t GetVersion() override { return version_; }
    installer::BOOL MoveFileEx(const char* from, const char* to, std::uint32_t flags) override {
        moves.push_back(std::string(from) + " -> " + to + " flags " + std::to_string(flags));
        return move_succeeds_ ? 1 : 0;
    }

    std::vector<std::string> moves;

  private:
    std::uint32_t version_;
    bool move_succeeds_;
};

constexpr std::uint32_t kWindows2000 = 0x08930005;                           // 5.0, build 2195
constexpr std::uint32_t kWindows95 = installer::kVersionNotNt | 0x03B00004;  // 4.0 on 9x
constexpr std::uint32_t kWindows31 = installer::kVersionNotNt | 0x0A03;      // 3.10

TEST_F(InstallerTest, NtFamilySchedulesADelayedMoveAndLeavesWininitAlone) {
    machine.Write("A/VSYNCTL.DLL", Pattern(3000));
    VersionedSystem system(machine, ui, kWindows2000, true);
    ASSERT_EQ(RunOn(system), 1);
    const std::vector<std::string> expected = {
        "C:\\WINDOWS\\SYSTEM\\VSYNCTL.001 -> C:\\WINDOWS\\SYSTEM\\VSYNCTL.DLL flags 5"};
    EXPECT_EQ(system.moves, expected);
    EXPECT_FALSE(machine.Exists(kWininit));
    EXPECT_EQ(machine.Read(kTemporaryTarget), Pattern(3000));
    EXPECT_EQ(machine.Read(kOldLibrary), kOldLibraryContent);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, installer::kSuccessCaption);
}

// A move the system will not record (no administrator rights) is a failure, never success;
// the complete copy stays as after any later failure.
TEST_F(InstallerTest, NtFamilyRefusingTheMoveReportsTheSetupInstructions) {
    machine.Write("A/VSYNCTL.DLL", Pattern(100));
    VersionedSystem system(machine, ui, kWindows2000, false);
    ASSERT_EQ(RunOn(system), 1);
    EXPECT_EQ(system.moves.size(), 1u);
    EXPECT_FALSE(machine.Exists(kWininit));
    EXPECT_EQ(machine.Read(kTemporaryTarget), Pattern(100));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, installer::kAbortCaption);
    EXPECT_EQ(ui.messages[0].text, installer::kWininitFailedText);
}

TEST_F(InstallerTest, WindowsThreeAndNineXWriteWininitOnly) {
    for (const std::uint32_t version : {kWindows95, kWindows31}) {
        machine.Write("A/VSYNCTL.DLL", Pattern(100));
        std::filesystem::remove(machine.path() / kWininit);
        ui = RecordingUi{};
        VersionedSystem system(machine, ui, version, true);
        ASSERT_EQ(RunOn(system), 1);
        EXPECT_TRUE(system.moves.empty()) << std::hex << version;
        EXPECT_EQ(
            machine.Read(kWininit),
            "[rename]\r\nC:\\WINDOWS\\SYSTEM\\VSYNCTL.DLL=C:\\WINDOWS\\SYSTEM\\VSYNCTL.001\r\n");
    }
}

}  // namespace
}  // namespace installer_test
