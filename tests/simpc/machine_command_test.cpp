// "vidsyn machine", run as a user runs it, and the bundled example machine it shows.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/machine_folder.h"
#include "tests/support/tool_run.h"

namespace {
using vidsyn_test::MachineFolder;

// VIDSYN_SOURCE_DIR has to be a string literal, because it is joined to the rest of the path at
// compile time. The tests read this folder in place, so editing the example can break the texts
// expected here.
const std::string kExample = VIDSYN_SOURCE_DIR "/examples/machine";

TEST(MachineCommandTest, ShowsTheMachineAsTheLibrarySeesIt) {
    // The single quotes keep the folder path one argument even when the source directory has
    // spaces in its name.
    const vidsyn_test::ToolRun run =
        vidsyn_test::RunToolMerged("--machine '" + kExample + "' machine");
    EXPECT_EQ(run.status, 0) << run.out;
    // Each text is searched for on its own, so their order and the lines between them are free. A
    // text ending in a newline also pins the end of its line: the monitor devnode must carry no
    // note such as the one about a key absent from the registry.
    for (const char* line :
         {"GetVersion 0x07005F03, library version code 0x035F",
          "directory C:\\WINDOWS, SYSTEM.INI present", "installation     C:\\WINDOWS\\TAVK\n",
          "TIMING\\MONITOR.INI present", "hw_detect 4 -> 0x021A", "memory-mapped selector 0x00A7",
          "INT 10h 4F80h leaves AX unchanged", "monitor devnode 2 = MONITOR\\EXAMPLE17\\0001\n",
          "[HKEY_LOCAL_MACHINE\\hardware\\tavk]", "\"Mode1\"=\"30-64,50-100,+,+\""})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
}

TEST(MachineCommandTest, JsonCarriesTheSameMachine) {
    // Global options are taken before and after the subcommand alike.
    const vidsyn_test::ToolRun before =
        vidsyn_test::RunToolMerged("--json --machine '" + kExample + "' machine");
    const vidsyn_test::ToolRun run =
        vidsyn_test::RunToolMerged("machine --machine '" + kExample + "' --json");
    // This has to stop the test, since parsing an error message as JSON would throw and hide the
    // output.
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(before.out, run.out);
    const auto j = nlohmann::json::parse(run.out);
    // Numbers are compared as JSON numbers, so 0x035F matches 863. Devnode numbers are object keys
    // and therefore strings, and registry data stays text.
    EXPECT_EQ(j["installation"]["version_code"], 0x035F);
    EXPECT_EQ(j["card"]["id"], 0x021A);
    EXPECT_EQ(j["devnodes"]["2"], "MONITOR\\EXAMPLE17\\0001");
    EXPECT_EQ(j["registry"]["HKEY_LOCAL_MACHINE\\hardware\\tavk"]["TVNorm"], "1");
}

// The card file listed is the one the library opens: an unknown identifier gives the
// library's cardFFFF.ini, Windows 3.1 the file INSTALL.INI names, a card without hw_detect
// the unknown card's file too.
TEST(MachineCommandTest, ListsTheCardFileTheLibraryOpens) {
    // The first three rows expect a card file that the folder lacks, so "missing" is part of a
    // successful listing and not an error.
    const struct {
        const char* what;
        const char* machine_ini;
        bool windows31;
        const char* listed;
    } cases[] = {
        {"known card", "[card]\nid=0x021A\n", false, "TIMING\\card021A.ini missing"},
        {"unknown card", "[card]\nid=0x0219\n", false, "TIMING\\cardFFFF.ini missing"},
        {"no detection", "[card]\ndetect=no\n", false, "TIMING\\cardFFFF.ini missing"},
        {"Windows 3.1", "[windows]\nversion=3.10\n", true, "TIMING\\MYCARD.INI present"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each row keeps one row's files from being seen by the next.
        MachineFolder folder;
        folder.Write("machine.ini", c.machine_ini);
        // In the Windows 3.1 row tavkpath leads to C:\VID, whose TIMING\INSTALL.INI names
        // MYCARD.INI, which is the file listed. The other rows get an empty SYSTEM.INI that points
        // nowhere.
        folder.Write("C/WINDOWS/SYSTEM.INI",
                     c.windows31 ? "[XBOOT.DESCRIPTION]\ntavkpath=C:\\VID\n" : "");
        folder.Write("C/VID/TIMING/INSTALL.INI", "[card1]\ncard_file=MYCARD.INI\n");
        folder.Write("C/VID/TIMING/MYCARD.INI", "[CARD]\n");
        const vidsyn_test::ToolRun run =
            vidsyn_test::RunToolMerged("--machine '" + folder.path().string() + "' machine");
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find(c.listed), std::string::npos) << run.out;
    }
}

TEST(MachineCommandTest, PointsOutDevnodesWithoutRegistryKeys) {
    MachineFolder folder;
    // The adapter number is left at its default of 1, which has a path but no registry key.
    // Monitor 5 has no path at all, so each devnode shows a different gap.
    folder.Write("machine.ini", "[display]\nmonitor=5\n[devnodes]\n1=ROOT\\DISPLAY\\0000\n");
    const vidsyn_test::ToolRun run =
        vidsyn_test::RunToolMerged("--machine '" + folder.path().string() + "' machine");
    // Both gaps are only noted in the listing; the folder still loads and the exit status stays 0.
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("adapter devnode 1 = ROOT\\DISPLAY\\0000  (no ENUM\\ROOT\\DISPLAY\\0000 "
                           "key in the registry)"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("monitor devnode 5 = (not in [devnodes]"), std::string::npos) << run.out;
}

TEST(MachineCommandTest, AMalformedFolderIsReportedByFileAndLine) {
    MachineFolder folder;
    folder.Write("machine.ini", "[card]\nid=0x021A\ndetect=perhaps\n");
    folder.Write("registry.reg", "REGEDIT4\n[HKEY_USERS\\x]\n");
    const vidsyn_test::ToolRun run =
        vidsyn_test::RunToolMerged("--machine '" + folder.path().string() + "' machine");
    EXPECT_EQ(run.status, 1);
    const std::string base = folder.path().string();
    EXPECT_EQ(run.out, "vidsyn: " + base + "/machine.ini:3: detect=perhaps: expected yes or no\n" +
                           "vidsyn: " + base +
                           "/registry.reg:2: only HKEY_LOCAL_MACHINE keys exist on this machine\n");
}

TEST(MachineCommandTest, TheExampleMachineSetsEverySection) {
    MachineFolder example(kExample);
    const std::string ini = example.Read("machine.ini");
    // The text of the file is searched because a loaded machine would fill in defaults for a
    // section that is absent.
    for (const char* section :
         {"[windows]", "[card]", "[bios]", "[display]", "[devnodes]", "[user]"})
        EXPECT_NE(ini.find(section), std::string::npos) << section;
    auto pc = example.Load();
    ASSERT_TRUE(pc);
    // Paths given to the registry object start below HKEY_LOCAL_MACHINE, without the name of the
    // root.
    EXPECT_EQ(pc->registry().GetValue("ENUM\\MONITOR\\EXAMPLE17\\0001", "DeviceDesc")->data,
              "Example 17 inch monitor");
}

}  // namespace
