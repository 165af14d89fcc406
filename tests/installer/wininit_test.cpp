// WININIT.INI belongs to every program: the installer's entry leaves every other byte of it
// as it was, and the file is either its old bytes or the complete new ones under any fault;
// so is VSYNCTL.001, which an earlier installation's entry may already name.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/installer/faulty_system.h"
#include "tests/installer/installer_fixture.h"
#include "tests/installer/program_helpers.h"

namespace installer_test {
namespace {

using vidsyn_test::FaultKind;
using vidsyn_test::FaultPoint;

constexpr const char kOurLine[] =
    "C:\\WINDOWS\\SYSTEM\\VSYNCTL.DLL=C:\\WINDOWS\\SYSTEM\\VSYNCTL.001";

// Another program's pending entries, with repeated keys, odd spacing and a comment.
constexpr const char kOthers[] =
    "; written by other setups\r\n[rename]\r\nNUL=C:\\TEMP\\A.TMP\r\nNUL=C:\\TEMP\\B.TMP\r\n"
    "C:\\APP\\X.DLL = C:\\APP\\X.NEW\r\n\r\n\r\n[other]  ; note\r\n  key =  value \r\n";

std::string WithOurEntry(const std::string& others) {
    std::string text = others;
    const std::string after = "C:\\APP\\X.DLL = C:\\APP\\X.NEW\r\n";
    text.insert(text.find(after) + after.size(), std::string(kOurLine) + "\r\n");
    return text;
}

// Runs the loop over every fault of the file calls the installer makes, and reports how many
// fault points it reached.
void RunEveryFault(vidsyn_test::FaultPlan& plan, const vidsyn_test::FaultLoop& loop,
                   const char* what) {
    const int points = vidsyn_test::RunFaultLoop(
        plan,
        {FaultKind::kCreate, FaultKind::kOpen, FaultKind::kRead, FaultKind::kWrite,
         FaultKind::kClose, FaultKind::kCommit, FaultKind::kRemove, FaultKind::kRename},
        loop);
    EXPECT_GT(points, 0) << what;
    ::testing::Test::RecordProperty("fault_points", points);
    std::printf("%s: %d fault points\n", what, points);
}

TEST_F(InstallerTest, OtherProgramsEntriesStayByteForByte) {
    machine.Write("A/VSYNCTL.DLL", Pattern(3000));
    machine.Write(kWininit, kOthers);
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(machine.Read(kWininit), WithOurEntry(kOthers));
    // A second installation replaces its own line only.
    ui = RecordingUi{};
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(machine.Read(kWininit), WithOurEntry(kOthers));
}

TEST_F(InstallerTest, NewSectionGoesAfterTextWithoutAFinalLineBreak) {
    machine.Write("A/VSYNCTL.DLL", "new");
    machine.Write(kWininit, "[other]\r\nkey=value");
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(machine.Read(kWininit),
              "[other]\r\nkey=value\r\n[rename]\r\n" + std::string(kOurLine) + "\r\n");
}

// A WININIT.INI of 449 entries on a disk that fills up while the new one is written (a file
// size limit of 8 kB): the installation stops with its message and WININIT.INI is whole.
TEST_F(InstallerTest, FullDiskLeavesWininitWhole) {
    std::string wininit = "[rename]\r\n";
    for (int i = 0; i < 449; ++i)
        wininit += "NUL=C:\\TEMP\\PENDING" + std::to_string(i) + ".TMP\r\n";
    ASSERT_GT(wininit.size(), 8192u);
    machine.Write(kWininit, wininit);
    machine.Write("A/VSYNCTL.DLL", Pattern(4096));
    std::string output;
    const std::string command = "trap '' XFSZ; ulimit -f 8; " + ProgramPath("vidsyn-installer") +
                                " --machine " + ShellQuote(machine.path().string()) +
                                " --press install </dev/null";
    EXPECT_EQ(RunCommand("bash -c " + ShellQuote(command), &output), 1) << output;
    EXPECT_NE(output.find("Could not create windows setup instructions."), std::string::npos)
        << output;
    EXPECT_EQ(machine.Read(kWininit), wininit);
    EXPECT_FALSE(machine.Exists("C/WINDOWS/WININIT.TMP"));
    EXPECT_EQ(machine.Read(kTemporaryTarget), Pattern(4096));
}

// --- Fault loops.

std::string MessageText(const RecordingUi& ui) {
    return ui.messages.size() == 1 ? ui.messages[0].text
                                   : "<" + std::to_string(ui.messages.size()) + " messages>";
}

TEST_F(InstallerTest, EveryFileIsOldOrNewAfterEveryFaultOfTheInstallation) {
    machine.Write("A/VSYNCTL.DLL", Pattern(5000));  // three blocks of the copy
    vidsyn_test::FaultPlan plan;
    vidsyn_test::FaultLoop loop;
    loop.prepare = [&] {
        // An earlier installation's copy, and a copy of one that stopped halfway.
        machine.Write(kTemporaryTarget, "an earlier copy");
        machine.Write(kCopyTarget, "a copy cut short");
        std::filesystem::remove(machine.path() / "C/WINDOWS/WININIT.TMP");
        machine.Write(kWininit, kOthers);
        ui = RecordingUi{};
    };
    loop.act = [&] {
        FaultySystem system(machine, ui, plan);
        const int result = RunOn(system);
        EXPECT_EQ(system.drives().open_handle_count(), 0);
        return result;
    };
    loop.check = [&](const FaultPoint& point, bool hit, int result) {
        const std::string where = point.Text();
        EXPECT_EQ(result, 1) << where;
        const std::string message = MessageText(ui);
        const std::string wininit = machine.Read(kWininit);
        const bool removal_failed = point.kind == FaultKind::kRemove;
        if (!removal_failed) {
            EXPECT_FALSE(machine.Exists("C/WINDOWS/WININIT.TMP")) << where;
        }
        // An earlier copy cut short is cleared by the installation that copies anew; one that
        // cannot read its source changes nothing.
        if (!removal_failed && message != installer::kSourceMissingText) {
            EXPECT_FALSE(machine.Exists(kCopyTarget)) << where;
        }
        EXPECT_EQ(machine.Read(kOldLibrary), kOldLibraryContent) << where;
        if (!hit || message == installer::kSuccessText) {
            EXPECT_EQ(message, installer::kSuccessText) << where;
            EXPECT_EQ(machine.Read(kTemporaryTarget), Pattern(5000)) << where;
            EXPECT_EQ(wininit, WithOurEntry(kOthers)) << where;
            return;
        }
        EXPECT_EQ(wininit, kOthers) << where << ": " << message;
        if (message == installer::kWininitFailedText) {
            EXPECT_EQ(machine.Read(kTemporaryTarget), Pattern(5000)) << where;
        } else {
            EXPECT_TRUE(message == installer::kTargetFailedText ||
                        message == installer::kSourceMissingText)
                << where << ": " << message;
            EXPECT_EQ(machine.Read(kTemporaryTarget), "an earlier copy") << where;
        }
    };
    RunEveryFault(plan, loop, "installation");
}

}  // namespace
}  // namespace installer_test
