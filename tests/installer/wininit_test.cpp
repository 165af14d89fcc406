// WININIT.INI belongs to every program: the installer's entry leaves every other byte of it
// as it was, and the file is either its old bytes or the complete new ones under any fault,
// as it is through the restart that carries it out.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "tests/installer/faulty_system.h"
#include "tests/installer/installer_fixture.h"
#include "tests/installer/program_helpers.h"
#include "tool/machine/restart_commands.h"
#include "tool/tool_context.h"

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

// Runs the loop over every fault of the file calls the installer and the restart make, and
// reports how many fault points it reached.
void RunEveryFault(vidsyn_test::FaultPlan& plan, const vidsyn_test::FaultLoop& loop,
                   const char* what) {
    const int points = vidsyn_test::RunFaultLoop(
        plan,
        {FaultKind::kCreate, FaultKind::kOpen, FaultKind::kRead, FaultKind::kWrite,
         FaultKind::kClose, FaultKind::kRemove, FaultKind::kRename},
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
        std::filesystem::remove(machine.path() / kTemporaryTarget);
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
        } else if (message == installer::kTargetFailedText) {
            // The partial copy is removed, unless the removal is what fails.
            if (!removal_failed) {
                EXPECT_FALSE(machine.Exists(kTemporaryTarget)) << where;
            }
        } else {
            EXPECT_EQ(message, installer::kSourceMissingText) << where;
            EXPECT_FALSE(machine.Exists(kTemporaryTarget)) << where;
        }
    };
    RunEveryFault(plan, loop, "installation");
}

TEST_F(InstallerTest, EveryFileIsOldOrNewAfterEveryFaultOfTheRestart) {
    const std::string wininit = "[rename]\r\nNUL=C:\\TEMP\\A.TMP\r\n" + std::string(kOurLine) +
                                "\r\nC:\\APP\\X.DLL=C:\\APP\\X.NEW\r\n\r\n[other]\r\nkey=value\r\n";
    struct Entry {
        const char* target;  // host paths; null: the entry deletes
        const char* source;
        std::string line;
        const char* old_text;
        const char* new_text;
    };
    const Entry entries[] = {
        {nullptr, "C/TEMP/A.TMP", "NUL=C:\\TEMP\\A.TMP\r\n", "", ""},
        {kOldLibrary, kTemporaryTarget, std::string(kOurLine) + "\r\n", kOldLibraryContent,
         "new library"},
        {"C/APP/X.DLL", "C/APP/X.NEW", "C:\\APP\\X.DLL=C:\\APP\\X.NEW\r\n", "old x", "new x"},
    };
    vidsyn_test::FaultPlan plan;
    vidsyn_test::FaultLoop loop;
    loop.prepare = [&] {
        for (const char* left : {"C/WINDOWS/WININIT.BAK", "C/WINDOWS/WININIT.TMP"})
            std::filesystem::remove(machine.path() / left);
        machine.Write(kWininit, wininit);
        for (const Entry& e : entries) {
            machine.Write(e.source, e.target ? e.new_text : "junk");
            if (e.target) machine.Write(e.target, e.old_text);
        }
    };
    loop.act = [&] {
        simpc::DosDrives drives(machine.path());
        simpc::DriveFiles drive_files(drives);
        FaultyFiles files(drive_files, plan);
        std::ostringstream out;
        return vidsyn_tool::CarryOutWininit(files, "C:\\WINDOWS", false, out, out);
    };
    loop.check = [&](const FaultPoint& point, bool hit, int result) {
        const std::string where = point.Text();
        bool all_done = true;
        std::string left = wininit;  // WININIT.INI without the entries carried out
        for (const Entry& e : entries) {
            const bool done = !machine.Exists(e.source);
            all_done = all_done && done;
            if (done) left.erase(left.find(e.line), e.line.size());
            if (!e.target) continue;
            // A target is its old file or the new one, never missing.
            EXPECT_EQ(machine.Read(e.target), done ? e.new_text : e.old_text) << where;
        }
        if (point.kind != FaultKind::kRemove) {
            EXPECT_FALSE(machine.Exists("C/WINDOWS/WININIT.TMP")) << where;
        }
        if (!hit) {
            EXPECT_EQ(result, vidsyn_tool::kExitOk) << where;
        }
        if (result == vidsyn_tool::kExitOk) {
            EXPECT_TRUE(all_done) << where;
            EXPECT_FALSE(machine.Exists(kWininit)) << where;
            EXPECT_EQ(machine.Read("C/WINDOWS/WININIT.BAK"), wininit) << where;
            return;
        }
        // Not everything happened, and WININIT.INI is there for the next restart: without
        // the entries carried out, or whole when it could not be rewritten.
        const std::string now = machine.Read(kWininit);
        EXPECT_TRUE(now == left || now == wininit) << where << ": " << now;
    };
    RunEveryFault(plan, loop, "restart");
}

}  // namespace
}  // namespace installer_test
