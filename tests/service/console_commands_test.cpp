// The driver's console as a user runs it: one lifetime for a chain or a script, the JSON of
// the records and of the registers, and the exit codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/service/driver_machine.h"
#include "tests/support/tool_run.h"

namespace {

using vidsyn_test::DriverMachine;
using vidsyn_test::DriverMachineSetup;

// Parses each line on its own. nlohmann's parse throws on a line that is not JSON, a blank one
// included, so stray text in the output fails the test. The newline at the end of the text adds no
// element.
std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// Building machine writes the profile files into its folder. Start is not called here: the tests
// only pass the folder's path to the tool.
class ConsoleTest : public ::testing::Test {
  protected:
    ConsoleTest() : machine(ThreeDepths()) {}
    // One mode for each depth, so a request's depth alone decides which mode can be chosen. The TV
    // list keeps its default.
    static DriverMachineSetup ThreeDepths() {
        DriverMachineSetup setup;
        setup.monitor_modes = {"640,480,8", "800,600,16", "1024,768,24"};
        return setup;
    }
    // The quotes keep a path with spaces one shell word, and the trailing space lets a test append
    // its command directly.
    std::string Machine() { return "--machine '" + machine.folder().path().string() + "' "; }
    DriverMachine machine;
};

TEST_F(ConsoleTest, AChainRunsInOneLifetimeAndPrintsEachRecord) {
    // The table has no 1000x700x16, so the set must settle on 800x600x16, its only 16-bit mode,
    // and answer 1 instead of 0.
    const vidsyn_test::ToolRun run =
        vidsyn_test::RunToolMerged(Machine() +
                                   "--json enable + set 1000x700x16 --virtual 1024 + zoom caps + "
                                   "modename + call 5 0 800200021000000000000000 + regs");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto lines = JsonLines(run.out);
    // Fatal, because the checks below index the records by the position of their command in the
    // chain.
    ASSERT_EQ(lines.size(), 6u) << run.out;
    EXPECT_EQ(lines[0]["command"], "enable");
    EXPECT_EQ(lines[0]["result"], 0x1000);
    EXPECT_EQ(lines[0]["depth_mask"], 0x0218);

    const auto& set = lines[1];
    EXPECT_EQ(set["result"], 1);
    EXPECT_EQ(set["width"], 800);
    EXPECT_EQ(set["height"], 600);
    EXPECT_EQ(set["bpp"], 16);
    EXPECT_EQ(set["virtual_width"], 1024);
    // 1024 virtual pixels of 2 bytes make 2048 bytes a line, and the 4 MiB card holds 4194304 /
    // 2048 = 2048 such lines.
    EXPECT_EQ(set["line_bytes"], 2048);
    EXPECT_EQ(set["lines"], 2048);
    EXPECT_EQ(set["mode_name"], "800,600,16");
    EXPECT_EQ(set["card"]["h_display"], 800);
    EXPECT_GT(set["virtual_time_us"], 50000);  // the mode set's delays alone take 57 ms

    EXPECT_EQ(lines[2]["result"], 1);  // enabled, so the capability query answers 1
    EXPECT_EQ(lines[3]["name"], "800,600,16");
    // A raw FindMode of 640x512x16 (little-endian words in hex) comes back as 800x600x16.
    EXPECT_EQ(lines[4]["result"], 1);
    // Words are low byte first: 2003 is 0x0320 = 800, then 600, 16 and a virtual width of 800.
    // 3d0a is 2621 lines, 4194304 / 1600 rounded down, and 4006 is the 1600 bytes of a line.
    EXPECT_EQ(lines[4]["record"], "20035802100020033d0a4006");

    const auto& regs = lines[5];
    for (const char* group : {"sr", "cr", "gr", "ar"}) ASSERT_EQ(regs[group].size(), 256u);
    // The offset counts units of 8 bytes: 2048 / 8 = 256 = 0x100, of which this register holds
    // only the low byte.
    EXPECT_EQ(regs["cr"][0x13], 0x00);  // 1024 pixels at 16 bits: offset 256
    EXPECT_EQ(regs["dac_mask"], 0xFF);
    // The pitch of 0x0800 = 2048 bytes stands in both halves of the register.
    EXPECT_EQ(regs["mmio"]["0xA4E4"], 0x08000800);
}

TEST_F(ConsoleTest, ScriptsFromStandardInputWithComments) {
    machine.folder().Write("script.txt",
                           "# the driver's start\nenable   # DriverInfo\n\n"
                           "set 1024x768x24 --json\nzoom on --json\n");
    const vidsyn_test::ToolRun run = vidsyn_test::RunToolMerged(
        Machine() + "run - < '" + (machine.folder().path() / "script.txt").string() + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("vidsyn> enable"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Enable -> 4096 (0x1000)"), std::string::npos) << run.out;
    // The parse takes everything from the last zoom record to the end of the output, so nothing
    // but white space may follow it.
    const auto zoom = nlohmann::json::parse(run.out.substr(run.out.rfind("{\"command\":\"zoom")));
    EXPECT_EQ(zoom["result"], 0);
    // Half of the 1024 pixels set before, at magnification 2.
    EXPECT_EQ(zoom["width"], 512);
    EXPECT_EQ(zoom["magnification"], 2);
}

TEST_F(ConsoleTest, ABadCommandStopsTheRunWithTheUsageCode) {
    vidsyn_test::ToolRun run = vidsyn_test::RunToolMerged(Machine() + "enable + frobnicate + info");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("\"frobnicate\" is not a command"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("GetInfo"), std::string::npos) << run.out;
    run = vidsyn_test::RunToolMerged(Machine() + "set 1024x768");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("WIDTHxHEIGHTxBPP"), std::string::npos) << run.out;
}

TEST_F(ConsoleTest, TheSetReportTellsWhatTheModeSetDid) {
    const vidsyn_test::ToolRun run = vidsyn_test::RunToolMerged(Machine() + "set 1024x768x24");
    ASSERT_EQ(run.status, 0) << run.out;
    for (const char* part :
         {"SetMode 1024x768x24 -> 0", "<- programmed", "horizontal: total", "pixel clock",
          "CR00..CR18 encode", "streams on", "Change messages posted", "Virtual time"})
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
}

}  // namespace
