// The installer program as scripts use it: --press answers the dialog, each message box is
// one line, and the exit status says how it went.
#include <gtest/gtest.h>

#include "tests/installer/installer_fixture.h"
#include "tests/installer/program_helpers.h"

namespace installer_test {
namespace {

// Runs the built installer as a separate process through the shell, with the fixture supplying
// only the machine folder, and checks exit status and output. A case says where the library lies,
// what to add to the command line and what to expect. Status 0 covers both an installation and a
// cancelled dialog, 1 an aborted one, and 2 a bad answer or a missing machine folder.
struct ProgramCase {
    const char* name;
    const char* library_file;  // where the new library lies, or nullptr
    const char* arguments;
    int exit_status;
    const char* output;  // a line the output must hold, or "" for no output at all
};

void PrintTo(const ProgramCase& c, std::ostream* out) {
    *out << c.name;
}

class ProgramTest : public InstallerTest, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(ProgramTest, AnswersTheDialogFromTheCommandLine) {
    const ProgramCase& c = GetParam();
    if (c.library_file) machine.Write(c.library_file, "new library");
    std::string output;
    // The arguments go in unquoted, so a case quotes its own: the single quotes around
    // C:\UPD\INSTALL.EXE keep the shell from eating the backslashes. With /dev/null as input the
    // program cannot wait for a key.
    int status =
        RunCommand(ProgramPath("vidsyn-installer") + " --machine " +
                       ShellQuote(machine.path().string()) + " " + c.arguments + " </dev/null",
                   &output);
    EXPECT_EQ(status, c.exit_status) << output;
    // Needs its own branch because a search for an empty string succeeds in any output.
    if (*c.output == '\0') {
        EXPECT_EQ(output, "");
    } else {
        EXPECT_NE(output.find(c.output), std::string::npos) << output;
    }
}

// BadAnswer has no library either, but gives 2 and not 1: the answer is refused before an
// installation is tried.
INSTANTIATE_TEST_SUITE_P(
    Runs, ProgramTest,
    ::testing::Values(
        ProgramCase{"Install", "A/VSYNCTL.DLL", "--press install", 0,
                    "Installation successfully executed: [information] You must restart your "
                    "computer before the software update will take effect.\n"},
        ProgramCase{"InstallFromModuleFolder", "C/UPD/VSYNCTL.DLL",
                    "--module 'C:\\UPD\\INSTALL.EXE' --press install", 0,
                    "Installation successfully executed: [information]"},
        ProgramCase{"Aborted", nullptr, "--press install", 1,
                    "Installation aborted: [stop] Could not read source file.\n"},
        ProgramCase{"Cancel", "A/VSYNCTL.DLL", "--press cancel", 0, ""},
        ProgramCase{"BadAnswer", nullptr, "--press maybe", 2, "--press"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstallerTest, ProgramRefusesAMissingMachineFolder) {
    std::string output;
    EXPECT_EQ(RunCommand(ProgramPath("vidsyn-installer") + " --machine " +
                             ShellQuote((machine.path() / "nowhere").string()) +
                             " --press install </dev/null",
                         &output),
              2);
    EXPECT_NE(output.find("no such machine folder"), std::string::npos) << output;
}

}  // namespace
}  // namespace installer_test
