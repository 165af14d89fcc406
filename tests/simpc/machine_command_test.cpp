// "vidsyn machine", run as a user runs it, and the bundled example machine it shows.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/machine_folder.h"
#include "tests/support/tool_output.h"

namespace {
using vidsyn_test::MachineFolder;

const std::string kExample = VIDSYN_SOURCE_DIR "/examples/machine";

TEST(MachineCommandTest, ShowsTheMachineAsTheLibrarySeesIt) {
    const vidsyn_test::ToolOutput run =
        vidsyn_test::RunToolMerged("--machine '" + kExample + "' machine");
    EXPECT_EQ(run.status, 0) << run.out;
    for (const char* line :
         {"GetVersion 0x07005F03, library version code 0x035F",
          "directory C:\\WINDOWS, SYSTEM.INI present", "installation     C:\\WINDOWS\\TAVK\n",
          "TIMING\\MONITOR.INI present", "hw_detect 4 -> 0x021A", "memory-mapped selector 0x00A7",
          "INT 10h 4F80h leaves AX unchanged", "monitor devnode 2 = MONITOR\\EXAMPLE17\\0001\n",
          "[HKEY_LOCAL_MACHINE\\hardware\\tavk]", "\"Mode1\"=\"30-64,50-100,+,+\""})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
}

TEST(MachineCommandTest, JsonCarriesTheSameMachine) {
    const vidsyn_test::ToolOutput run =
        vidsyn_test::RunToolMerged("--json --machine '" + kExample + "' machine");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["installation"]["version_code"], 0x035F);
    EXPECT_EQ(j["card"]["id"], 0x021A);
    EXPECT_EQ(j["devnodes"]["2"], "MONITOR\\EXAMPLE17\\0001");
    EXPECT_EQ(j["registry"]["HKEY_LOCAL_MACHINE\\hardware\\tavk"]["TVNorm"], "1");
}

TEST(MachineCommandTest, PointsOutDevnodesWithoutRegistryKeys) {
    MachineFolder folder;
    folder.Write("machine.ini", "[display]\nmonitor=5\n[devnodes]\n1=ROOT\\DISPLAY\\0000\n");
    const vidsyn_test::ToolOutput run =
        vidsyn_test::RunToolMerged("--machine '" + folder.path().string() + "' machine");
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
    const vidsyn_test::ToolOutput run =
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
    for (const char* section :
         {"[windows]", "[card]", "[bios]", "[display]", "[devnodes]", "[user]"})
        EXPECT_NE(ini.find(section), std::string::npos) << section;
    auto pc = example.Load();
    ASSERT_TRUE(pc);
    EXPECT_EQ(pc->registry().GetValue("ENUM\\MONITOR\\EXAMPLE17\\0001", "DeviceDesc")->data,
              "Example 17 inch monitor");
}

}  // namespace
