// The installer on machine folders: where it takes the new library from, what it leaves in
// the system directory and in WININIT.INI, and what it tells the user.
#include <gtest/gtest.h>

#include "installer/instance_lock.h"
#include "tests/installer/installer_fixture.h"

namespace installer_test {
namespace {

using installer::CurrentInstallerState;
using installer::MessageIcon;

// Runs the whole installer in process on a prepared machine folder and compares what it left
// behind. A test writes the new library and settings, calls Run, then reads the files back through
// machine and the dialogs and messages out of ui. The paths the installer built stay readable
// through CurrentInstallerState after Run returns. Run's 1 does not mean success: aborted and
// cancelled runs give it too, so the outcome is judged by messages and files. The ui record grows
// from run to run, so a loop over runs replaces it first.
constexpr const char kRenameLine[] =
    "C:\\WINDOWS\\SYSTEM\\VSYNCTL.DLL=C:\\WINDOWS\\SYSTEM\\VSYNCTL.001";

struct SourceCase {
    const char* module;        // the name the installer was started as
    const char* source;        // the DOS path it copies from
    const char* library_file;  // that file in the machine folder
};

void PrintTo(const SourceCase& c, std::ostream* out) {
    *out << c.module;
}

class SourcePathTest : public InstallerTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(SourcePathTest, CopiesTheLibraryBesideTheProgram) {
    const SourceCase& c = GetParam();
    machine.Write(c.library_file, "new library");
    EXPECT_EQ(Run(c.module), 1);
    EXPECT_STREQ(CurrentInstallerState().source, c.source);
    EXPECT_EQ(machine.Read(kTemporaryTarget), "new library");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SourcePathTest,
    ::testing::Values(SourceCase{"C:\\UPD\\INSTALL.EXE", "C:\\UPD\\VSYNCTL.DLL",
                                 "C/UPD/VSYNCTL.DLL"},
                      SourceCase{"A:\\INSTALL.EXE", "A:\\VSYNCTL.DLL", "A/VSYNCTL.DLL"},
                      // No backslash: only the first character of the name stays, and the
                      // path is taken against the current directory, C:\.
                      SourceCase{"INSTALL.EXE", "IVSYNCTL.DLL", "C/IVSYNCTL.DLL"}));

TEST_F(InstallerTest, InstallCopiesUnderTheTemporaryNameAndWritesTheRenameEntry) {
    machine.Write("A/VSYNCTL.DLL", Pattern(3000));
    EXPECT_EQ(Run(), 1);

    const installer::InstallerState& state = CurrentInstallerState();
    EXPECT_STREQ(state.temporary_target, "C:\\WINDOWS\\SYSTEM\\VSYNCTL.001");
    EXPECT_STREQ(state.final_target, "C:\\WINDOWS\\SYSTEM\\VSYNCTL.DLL");
    EXPECT_EQ(machine.Read(kTemporaryTarget), Pattern(3000));
    // The installed library is not touched by the installer; the swap waits for the restart that
    // reads the entry.
    EXPECT_EQ(machine.Read(kOldLibrary), kOldLibraryContent);
    // No WININIT.INI existed, so the whole file is known: the section header and one entry, with
    // the final name left of the equals sign and the temporary one right of it.
    EXPECT_EQ(machine.Read(kWininit), std::string("[rename]\r\n") + kRenameLine + "\r\n");

    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Installation successfully executed");
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::kInformation);
    EXPECT_EQ(ui.messages[0].text,
              "You must restart your computer before the software update will take effect.");
    EXPECT_EQ(ui.closed, 1);
}

TEST_F(InstallerTest, DialogShowsTheProductTitleCentredOnTheDesktop) {
    // No library lies on A:, so this run ends with an abort message; the dialog comes before the
    // copy and is recorded all the same.
    Run();
    ASSERT_EQ(ui.dialogs.size(), 1u);
    const installer::DialogScreen& dialog = ui.dialogs[0];
    EXPECT_EQ(dialog.title, "tavkOPAL Z7/Z9 Update V1.00");
    // 200 x 67 dialog units are 400 x 134 pixels; (640 - 400) / 2 and (480 - 134) / 2.
    EXPECT_EQ(dialog.rect.left, 120);
    EXPECT_EQ(dialog.rect.top, 173);
    EXPECT_EQ(dialog.rect.right, 520);
    EXPECT_EQ(dialog.rect.bottom, 307);
}

TEST_F(InstallerTest, RunningAgainReplacesTheEntryAndKeepsTheRestOfWininit) {
    machine.Write("A/VSYNCTL.DLL", "second copy");
    // The old entry has its key in lower case and another source, so it is replaced only if keys
    // are compared without regard to case.
    machine.Write(kWininit,
                  "[rename]\r\nc:\\windows\\system\\vsynctl.dll=C:\\OLD\\VSYNCTL.001\r\n"
                  "C:\\OTHER.DLL=C:\\OTHER.NEW\r\n\r\n[other]\r\nkey=value\r\n");
    EXPECT_EQ(Run(), 1);
    std::string wininit = machine.Read(kWininit);
    EXPECT_EQ(wininit.find("C:\\OLD\\VSYNCTL.001"), std::string::npos) << wininit;
    EXPECT_NE(wininit.find("=C:\\WINDOWS\\SYSTEM\\VSYNCTL.001\r\n"), std::string::npos) << wininit;
    EXPECT_NE(wininit.find("C:\\OTHER.DLL=C:\\OTHER.NEW\r\n"), std::string::npos) << wininit;
    EXPECT_NE(wininit.find("[other]\r\nkey=value\r\n"), std::string::npos) << wininit;
}

TEST_F(InstallerTest, CopiesSourcesOfAnySizeWhole) {
    // Around the 2048-byte block: the copy ends on the read that returns no bytes.
    for (std::size_t size : {0u, 1u, 2047u, 2048u, 2049u, 4096u, 10000u}) {
        SCOPED_TRACE(size);
        machine.Write("A/VSYNCTL.DLL", Pattern(size));
        // WaitForButton reports a failure at the second dialog it records, and the message count
        // below expects one, so each size starts with a fresh record.
        ui = RecordingUi{};
        EXPECT_EQ(Run(), 1);
        EXPECT_EQ(machine.Read(kTemporaryTarget), Pattern(size));
        ASSERT_EQ(ui.messages.size(), 1u);
        // Size 0 is included: an empty source installs as an empty file and is not taken for a
        // missing one.
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::kInformation);
    }
}

struct FailureCase {
    const char* name;
    void (*prepare)(const vidsyn_test::MachineFolder&);
    const char* text;
    // True when the fault comes after the copy is complete, which is then kept whole.
    bool temporary_target_stays;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class FailureTest : public InstallerTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, AbortsWithItsMessage) {
    const FailureCase& c = GetParam();
    c.prepare(machine);
    EXPECT_EQ(Run(), 1);

    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Installation aborted");
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::kStop);
    EXPECT_EQ(ui.messages[0].text, c.text);
    EXPECT_EQ(ui.closed, 1);
    // Asks for a regular file because one case puts a folder at this very path, which a mere
    // existence check would count as a leftover copy. The check on WININIT.INI below does so for
    // the same reason.
    EXPECT_EQ(std::filesystem::is_regular_file(machine.path() / kTemporaryTarget),
              c.temporary_target_stays);
    if (c.temporary_target_stays) {
        EXPECT_EQ(machine.Read(kTemporaryTarget), Pattern(4096));
    }
    EXPECT_FALSE(std::filesystem::is_regular_file(machine.path() / kWininit));
    EXPECT_EQ(machine.Read(kOldLibrary), kOldLibraryContent);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailureTest,
    ::testing::Values(FailureCase{"SourceMissing", [](const vidsyn_test::MachineFolder&) {},
                                  "Could not read source file.", false},
                      FailureCase{"TargetCannotBeCreated",
                                  [](const vidsyn_test::MachineFolder& m) {
                                      m.Write("A/VSYNCTL.DLL", Pattern(4096));
                                      m.MakeFolder(
                                          kTemporaryTarget);  // a folder where the file should be
                                  },
                                  "Could not write destination file.", false},
                      FailureCase{"WininitNotWritable",
                                  [](const vidsyn_test::MachineFolder& m) {
                                      m.Write("A/VSYNCTL.DLL", Pattern(4096));
                                      m.MakeFolder(kWininit);  // a folder where the file should be
                                  },
                                  "Could not create windows setup instructions.", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstallerTest, TargetsFollowTheMachinesWindowsDirectory) {
    machine.Write("machine.ini", "[windows]\r\ndirectory=D:\\WIN31\r\n");
    machine.MakeFolder("D/WIN31/SYSTEM");
    machine.Write("A/VSYNCTL.DLL", "new library");
    // The source stays on A:; only the targets and WININIT.INI follow the directory setting. No
    // older library stands in D:\WIN31\SYSTEM, and the entry is written regardless.
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(machine.Read("D/WIN31/SYSTEM/VSYNCTL.001"), "new library");
    EXPECT_EQ(machine.Read("D/WIN31/WININIT.INI"),
              "[rename]\r\nD:\\WIN31\\SYSTEM\\VSYNCTL.DLL=D:\\WIN31\\SYSTEM\\VSYNCTL.001\r\n");
}

// A path that would not fit its 128 bytes names no file at all, rather than overrunning the
// buffer or naming a shortened file.
TEST_F(InstallerTest, OverlongPathsNameNoFile) {
    const std::string folder(100, 'F');
    // This folder is 3 + 100 + 1 + 15 = 119 characters long. With \VSYNCTL.DLL it comes to 131 and
    // with \SYSTEM\VSYNCTL.001 to 138, both more than the 127 characters and closing zero that fit
    // in 128 bytes.
    const std::string deep = "C:\\" + folder + "\\" + std::string(15, 'G');
    struct Case {
        std::string windows_directory;
        std::string module;
        const char* text;
    } cases[] = {
        {"C:\\WINDOWS", deep + "\\INSTALL.EXE", "Could not read source file."},
        {deep, "A:\\INSTALL.EXE", "Could not write destination file."},
    };
    machine.Write("A/VSYNCTL.DLL", "new library");
    machine.Write("C/" + folder + "/" + std::string(15, 'G') + "/VSYNCTL.DLL", "new library");
    // The long paths really exist on the machine, so that length alone can make the two runs fail.
    machine.MakeFolder("C/" + folder + "/" + std::string(15, 'G') + "/SYSTEM");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        machine.Write("machine.ini", "[windows]\r\ndirectory=" + c.windows_directory + "\r\n");
        // Taken after machine.ini is rewritten, so that only the installer's own changes count.
        auto before = Snapshot();
        ui = RecordingUi{};
        EXPECT_EQ(Run(c.module), 1);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, c.text);
        EXPECT_EQ(Snapshot(), before);
    }
}

TEST_F(InstallerTest, CancelChangesNothing) {
    machine.Write("A/VSYNCTL.DLL", Pattern(4096));
    auto before = Snapshot();
    ui.button = installer::IDCANCEL;
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.closed, 1);
}

TEST_F(InstallerTest, SecondInstanceDoesNothing) {
    machine.Write("A/VSYNCTL.DLL", Pattern(4096));
    auto before = Snapshot();
    {
        installer::InstanceLock running(machine.path());
        ASSERT_TRUE(running.held());
        // The held lock ends the run before the dialog; 0 is returned here, against 1 for a run
        // that got as far as the dialog.
        EXPECT_EQ(Run(), 0);
        EXPECT_TRUE(ui.dialogs.empty());
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(Snapshot(), before);
    }
    EXPECT_EQ(Run(), 1);  // the lock went with the first instance
    EXPECT_EQ(machine.Read(kTemporaryTarget), Pattern(4096));
}

}  // namespace
}  // namespace installer_test
