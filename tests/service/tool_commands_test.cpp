// The "modes" and "timing" commands of the vidsyn tool, run as a user runs them, on a small
// machine folder made by the test.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/machine_folder.h"
#include "tests/support/tool_run.h"

namespace {

using vidsyn_test::ProfileMachine;

// Builds a fresh machine folder for each test from four files that refer to each other: the card
// id selects the card file, and that file names the TV's section in MONITOR.INI.
class ToolTest : public ::testing::Test {
  protected:
    ToolTest() {
        folder.Write("machine.ini", "[windows]\nversion=3.95\n[card]\nid=0x021A\n");
        // The resolutions listed here are the card's. The monitor section repeats both, while the
        // PAL TV section has only 640,480,8, which is why the tests expect two monitor modes and
        // one TV mode.
        folder.WriteProfile("card021A.ini",
                            "[VERSION]\nver=1.0\n[CARD]\ncard_id=0x021A\nram=4\ndac=1\npll=2\n"
                            "processor=3\ntv_monitor_pal=PAL TV\n[RESOLUTIONS]\n640,480,8=1\n"
                            "800,600,16=1\n");
        // The values of the 640,480,8 row shorten its line from 800 to 796 pixels. The 800,600,16
        // row has only zeros and is left as it is.
        folder.WriteProfile("MONITOR.INI",
                            "[VERSION]\nver=1.0\n[UNKNOWN monitor]\nmaxKHz=38\nminKHz=31\n"
                            "640,480,8=4,0,0,0\n800,600,16=0,0,0,0\n[PAL TV]\n640,480,8=0\n");
        // The parts of the first mode add up to its totals: 640 + 16 + 96 + 48 = 800 pixels and
        // 480 + 10 + 2 + 33 = 525 lines. The second mode gives just its totals and frequencies.
        folder.WriteProfile("TIMING.INI",
                            "[VERSION]\nver=1.0\n[640,480,8]\nH_TOTAL=800\nH_DISP=640\nH_FP=16\n"
                            "H_SYNC=96\nH_BP=48\nV_TOTAL=525\nV_DISP=480\nV_FP=10\nV_SYNC=2\n"
                            "V_BP=33\nHz=59.940\nMHz=25.175\n"
                            "[800,600,16]\nH_TOTAL=1056\nV_TOTAL=628\nHz=60.317\nMHz=40.0\n");
    }
    // The quotes keep a folder path with spaces in one argument, and the space at the end lets a
    // test append its command directly.
    std::string Machine() const { return "--machine '" + folder.path().string() + "' "; }

    ProfileMachine folder;
};

TEST_F(ToolTest, ModesShowsBothProfilesUnderTheRecordsNames) {
    const vidsyn_test::ToolRun run = vidsyn_test::RunToolMerged(Machine() + "modes --json");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["active_profile"], "monitor");
    const auto& monitor = json["monitor_profile"];
    EXPECT_EQ(monitor["card_id"], 0x021A);
    EXPECT_EQ(monitor["card_file"], "card021A.ini");
    // ram=4 is in mebibytes and is reported in bytes: 4 * 1024 * 1024 = 4194304.
    EXPECT_EQ(monitor["card_memory"], 4194304);
    EXPECT_EQ(monitor["monitor_name"], "UNKNOWN monitor");
    EXPECT_EQ(monitor["max_width"], 2048);
    EXPECT_EQ(monitor["max_khz"], 38);
    // Stops the test if the count is wrong, so that row 0 below is known to exist.
    ASSERT_EQ(monitor["mode_count"], 2);
    const auto& row = monitor["modes"][0];
    EXPECT_EQ(row["name"], "640,480,8");
    EXPECT_EQ(row["width"], 640);
    EXPECT_EQ(row["height"], 480);
    EXPECT_EQ(row["bpp"], 8);
    // The line frequency is in units of 100 Hz, cut off: 25175000 / 796 = 31626 Hz gives 316. The
    // unadjusted 800 pixels would give 314.
    EXPECT_EQ(row["h_freq"], 316);  // the monitor shortens the line to 796 pixels
    // In tenths of a hertz: 31626 / 525 = 60.24 gives 602, slightly above the 59.94 of the timing
    // file because of the shorter line.
    EXPECT_EQ(row["v_freq"], 602);
    EXPECT_EQ(json["tv_profile"]["monitor_name"], "PAL TV");
    EXPECT_EQ(json["tv_profile"]["mode_count"], 1);
}

TEST_F(ToolTest, ModesTextNamesTheActiveProfileAndEachMode) {
    const vidsyn_test::ToolRun run = vidsyn_test::RunToolMerged(Machine() + "modes");
    ASSERT_EQ(run.status, 0) << run.out;
    // The checks on the text output look for single phrases, so the layout around them may change
    // without breaking the test.
    EXPECT_NE(run.out.find("Monitor profile (active)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("card:    0x021A, card file card021A.ini, 4 MiB"), std::string::npos);
    EXPECT_NE(run.out.find("800,600,16"), std::string::npos);
    EXPECT_NE(run.out.find("TV norm PAL"), std::string::npos);
}

TEST_F(ToolTest, TimingShowsBaseAndAdjustedRecordsAndTheLimitCheck) {
    vidsyn_test::ToolRun run = vidsyn_test::RunToolMerged(Machine() + "timing 640,480,8 --json");
    ASSERT_EQ(run.status, 0) << run.out;
    auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["base"]["h_total"], 800);
    EXPECT_EQ(json["adjusted"]["h_total"], 796);
    EXPECT_EQ(json["base"]["hz"], 59940);
    EXPECT_EQ(json["scale"]["v_div"], 1);
    EXPECT_EQ(json["h_freq_hz"], 31626);
    EXPECT_EQ(json["limit_code"], 0);

    run = vidsyn_test::RunToolMerged(Machine() + "timing 800,600,16");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("frequency limits: within the monitor's limits"), std::string::npos)
        << run.out;
}

TEST_F(ToolTest, TimingOfAModeOutsideTheTableIsNotFound) {
    const vidsyn_test::ToolRun run = vidsyn_test::RunToolMerged(Machine() + "timing 1024,768,8");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("1024,768,8 is not in the monitor profile's mode table; its modes: "
                           "640,480,8 "),
              std::string::npos)
        << run.out;
}

TEST(ToolMachine, WithoutAMachineRunsOnACopyOfTheExample) {
    // Reads the example before the run, so that its registry file can be compared with the state
    // afterwards. A run without --machine must not write into the source tree.
    const vidsyn_test::MachineFolder before(VIDSYN_SOURCE_DIR "/examples/machine");
    const vidsyn_test::ToolRun run = vidsyn_test::RunToolMerged("modes --json");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["monitor_profile"]["monitor_name"], "Example 17 inch monitor");
    EXPECT_EQ(json["monitor_profile"]["mode_count"], 12);
    EXPECT_EQ(json["tv_profile"]["monitor_name"], "PAL TV");
    const vidsyn_test::MachineFolder after(VIDSYN_SOURCE_DIR "/examples/machine");
    EXPECT_EQ(after.Read("registry.reg"), before.Read("registry.reg"));
}

TEST(ToolMachine, MissingMachineFolderIsReported) {
    const vidsyn_test::ToolRun run =
        vidsyn_test::RunToolMerged("--machine /nonexistent/vidsyn-machine modes");
    EXPECT_EQ(run.status, 1);
    // Only the folder's name is looked for, so the wording of the error is free to change.
    EXPECT_NE(run.out.find("vidsyn-machine"), std::string::npos) << run.out;
}

}  // namespace
