// The simulated PC's restart puts the installed library in place, as Windows does with the
// "rename" section of WININIT.INI.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/installer/installer_fixture.h"
#include "tests/installer/program_helpers.h"
#include "tool/machine/restart_commands.h"
#include "tool/tool_context.h"

namespace installer_test {
namespace {

// Follows an update through its second half, where the restart acts on the entry the installer
// wrote. Restart calls RestartMachine in process on the machine folder, catches its output in
// string streams and hands back the exit code; *output, if given, gets standard output first and
// errors after it. Entries carried out are gone from WININIT.INI. When none is left the file is no
// longer there, and when one fails it stays for the next restart and the code is kExitNotFound.
int Restart(const vidsyn_test::MachineFolder& machine, std::string* output = nullptr) {
    std::ostringstream out;
    std::ostringstream err;
    int code = vidsyn_tool::RestartMachine(machine.path(), false, out, err);
    if (output) *output = out.str() + err.str();
    return code;
}

TEST_F(InstallerTest, RestartAfterTheInstallationPutsTheNewLibraryInPlace) {
    machine.Write("A/VSYNCTL.DLL", Pattern(4096));
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(Restart(machine), vidsyn_tool::kExitOk);

    EXPECT_EQ(machine.Read(kOldLibrary), Pattern(4096));
    // The file is moved, not copied, so its temporary name is free again.
    EXPECT_FALSE(machine.Exists(kTemporaryTarget));
    EXPECT_FALSE(machine.Exists(kWininit));
    EXPECT_NE(machine.Read("C/WINDOWS/WININIT.BAK").find("VSYNCTL.DLL="), std::string::npos);

    // A second restart finds nothing left to do.
    EXPECT_EQ(Restart(machine), vidsyn_tool::kExitOk);
    EXPECT_EQ(machine.Read(kOldLibrary), Pattern(4096));
}

TEST_F(InstallerTest, RestartCarriesOutEveryEntryInOrderAndKeepsTheFailedOnes) {
    machine.Write("C/NEW.TXT", "new");
    machine.Write("C/OLD.TXT", "old");
    machine.Write("C/JUNK.TXT", "junk");
    machine.Write("C/WINDOWS/WININIT.BAK", "an earlier restart");
    // NUL as the target deletes the source. The last entry needs the result of the second: OLD.TXT
    // first becomes "new" and then moves to CHAIN.TXT; the other way round CHAIN.TXT would get
    // "old".
    machine.Write(
        kWininit,
        "; pending\r\n[rename]\r\nNUL=C:\\JUNK.TXT\r\nC:\\OLD.TXT=C:\\NEW.TXT\r\n"
        "C:\\GONE.DLL=C:\\MISSING.001\r\nC:\\CHAIN.TXT=C:\\OLD.TXT\r\n\r\n[other]\r\nx=1\r\n");
    std::string output;
    // The failing third entry does not stop the fourth, yet it decides the exit code.
    EXPECT_EQ(Restart(machine, &output), vidsyn_tool::kExitNotFound) << output;

    EXPECT_FALSE(machine.Exists("C/JUNK.TXT"));
    EXPECT_FALSE(machine.Exists("C/NEW.TXT"));
    EXPECT_FALSE(machine.Exists("C/OLD.TXT"));
    EXPECT_EQ(machine.Read("C/CHAIN.TXT"), "new");  // moved twice, in the order written
    EXPECT_NE(output.find("C:\\MISSING.001 -> C:\\GONE.DLL: no such file"), std::string::npos)
        << output;
    EXPECT_NE(output.find("WININIT.INI kept with the 1 entry not carried out"), std::string::npos)
        << output;
    // Only the failed entry stays, every other byte with it; the older backup is untouched.
    EXPECT_EQ(machine.Read(kWininit),
              "; pending\r\n[rename]\r\nC:\\GONE.DLL=C:\\MISSING.001\r\n\r\n[other]\r\nx=1\r\n");
    EXPECT_EQ(machine.Read("C/WINDOWS/WININIT.BAK"), "an earlier restart");

    // Once the missing file is there, the next restart completes.
    machine.Write("C/MISSING.001", "late");
    EXPECT_EQ(Restart(machine, &output), vidsyn_tool::kExitOk) << output;
    EXPECT_EQ(machine.Read("C/GONE.DLL"), "late");
    EXPECT_FALSE(machine.Exists(kWininit));
}

TEST_F(InstallerTest, FailedReplacementLeavesTheTargetAsItWas) {
    machine.Write("A/VSYNCTL.DLL", Pattern(4096));
    ASSERT_EQ(Run(), 1);
    // Only the library loses its write permission, not its folder. A POSIX rename checks the
    // folder, so the refusal is not one that rename itself would give.
    std::filesystem::permissions(machine.path() / kOldLibrary, std::filesystem::perms::owner_read);
    std::string output;
    EXPECT_EQ(Restart(machine, &output), vidsyn_tool::kExitNotFound) << output;
    EXPECT_NE(output.find("cannot rename"), std::string::npos) << output;
    EXPECT_EQ(machine.Read(kOldLibrary), kOldLibraryContent);
    // The temporary file and the entry both stay, so a later restart can try again.
    EXPECT_EQ(machine.Read(kTemporaryTarget), Pattern(4096));
    EXPECT_NE(machine.Read(kWininit).find("VSYNCTL.DLL="), std::string::npos);
}

TEST_F(InstallerTest, UpdateLandsThroughBothPrograms) {
    machine.Write("A/VSYNCTL.DLL", Pattern(4096));
    std::string folder = ShellQuote(machine.path().string());
    std::string output;
    ASSERT_EQ(RunCommand(ProgramPath("vidsyn-installer") + " --machine " + folder +
                             " --press install </dev/null",
                         &output),
              0)
        << output;
    // Still the old library: the swap is left to the other program's machine restart command.
    EXPECT_EQ(machine.Read(kOldLibrary), kOldLibraryContent);
    ASSERT_EQ(
        RunCommand(ProgramPath("vidsyn") + " --machine " + folder + " machine restart", &output), 0)
        << output;
    EXPECT_EQ(machine.Read(kOldLibrary), Pattern(4096));
}

}  // namespace
}  // namespace installer_test
