// "vidsyn program NAME" run as a user runs it, on copies of the example machine.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/machine_folder.h"
#include "tests/support/tool_run.h"

namespace vidsyn_test {
namespace {

constexpr const char* kCardFile = "C/WINDOWS/TAVK/TIMING/card021A.ini";

class ProgramCommandTest : public ::testing::Test {
  protected:
    ProgramCommandTest() : folder(VIDSYN_SOURCE_DIR "/examples/machine") {
        if (!folder.Exists("machine.ini")) folder.Write("machine.ini", "");
    }
    vidsyn_test::ToolRun Program(const std::string& arguments) {
        return vidsyn_test::RunToolMerged("--machine '" + folder.path().string() + "' program " +
                                          arguments);
    }
    void EditCardFile(const std::string& from, const std::string& to) {
        std::string text = folder.Read(kCardFile);
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        folder.Write(kCardFile, text);
    }

    MachineFolder folder;
};

TEST_F(ProgramCommandTest, JsonReportOfAModeWithStreams) {
    const vidsyn_test::ToolRun run = Program("640,480,24 --json");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["result"], 0);
    EXPECT_EQ(report["screen"], "on");
    EXPECT_EQ(report["crtc"]["CR00"], 0x5F);
    EXPECT_NE(report["crtc_timing"].get<std::string>().find("800 x 525 total"), std::string::npos);
    EXPECT_EQ(report["crtc_decoded"]["v_retrace_start"], 490);
    EXPECT_EQ(report["sync"]["horizontal"], "negative");
    EXPECT_NEAR(report["clocks"]["pixel_mhz"].get<double>(), 25.175, 25.175 * 0.005);
    EXPECT_NEAR(report["clocks"]["memory_mhz"].get<double>(), 60.0, 0.3);
    EXPECT_EQ(report["dac"]["SR0B"], 0x50);
    EXPECT_EQ(report["streams"]["on"], true);
    EXPECT_EQ(report["streams"]["registers"]["0x8200"], 0x6088);
    EXPECT_EQ(report["line_pitch"]["strides"]["0xA4E4"], 1920u * 0x10001u);
    EXPECT_EQ(report["locked_writes"], 0);
    // 50 ticks of blanking, 200 to switch the streams on, 1 after each of the 17 streams
    // registers and each of the 3 extended timing registers, 250 after each clock; a frame
    // at most for each retrace wait (two of the streams switch, one script line).
    EXPECT_EQ(report["duration"]["delay_ticks"], 50 + 200 + 17 + 3 + 2 * 250);
    EXPECT_EQ(report["duration"]["retrace_waits"], 3);
    const double ms = report["duration_ms"];
    const double fixed_ms = report["duration"]["delay_ms"];
    EXPECT_GT(ms, fixed_ms + report["duration"]["retrace_ms"].get<double>());
    EXPECT_LT(ms, fixed_ms + 3 * 1000.0 / 59 + 5);
    EXPECT_FALSE(report.contains("trace"));
}

// A mode whose card file scales the horizontal timing: the registers are read back as
// clocks of the CRT controller and turned into the timing's pixels through the scale.
TEST_F(ProgramCommandTest, ScaledModeIsReadBackInPixels) {
    EditCardFile("[800,600,24]\r\n", "[800,600,24]\r\nH_MUL=3\r\nH_DIV=2\r\n");
    const vidsyn_test::ToolRun json = Program("800,600,24 --json");
    ASSERT_EQ(json.status, 0) << json.out;
    const auto report = nlohmann::json::parse(json.out);
    EXPECT_EQ(report["crtc_decoded"]["h_total_px"], 1584);
    EXPECT_EQ(report["h_scale"]["h_mul"], 3);
    EXPECT_EQ(report["h_scale"]["h_div"], 2);
    const vidsyn_test::ToolRun text = Program("800,600,24");
    EXPECT_NE(text.out.find("1584 x 628 total is 1056 x 628 pixels, 800 shown"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("pixels run at 26.684 MHz"), std::string::npos) << text.out;
}

// Card 0x021B has a device on the serial port's two-wire bus: the delays between the bits of
// its message are delays of the sequence, not other accesses.
TEST_F(ProgramCommandTest, DelaysInsideSerialPortMessagesAreCountedAsDelays) {
    std::string card_file = folder.Read(kCardFile);
    card_file.replace(card_file.find("card_id=0x021A"), 14, "card_id=0x021B");
    folder.Write("C/WINDOWS/TAVK/TIMING/card021B.ini", card_file);
    std::string machine = folder.Read("machine.ini");
    machine.replace(machine.find("id=0x021A"), 9, "id=0x021B");
    folder.Write("machine.ini", machine);
    const vidsyn_test::ToolRun run = Program("640,480,8 --json");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto report = nlohmann::json::parse(run.out);
    ASSERT_EQ(report["serial_port"]["bus_messages"].size(), 1u) << run.out;
    // 50 ticks of blanking, 3 after the extended timing registers, 250 after each clock; the
    // bus message: a tick after each line change (4 for the start, 26 for each of its two
    // bytes, 5 for the stop) and 5 at each byte's acknowledge.
    EXPECT_EQ(report["duration"]["delays"], 6 + 4 + 2 * 27 + 5);
    EXPECT_EQ(report["duration"]["delay_ticks"], 50 + 3 + 2 * 250 + 4 + 2 * (26 + 5) + 5);
    const double other_ms = report["duration_ms"].get<double>() -
                            report["duration"]["delay_ms"].get<double>() -
                            report["duration"]["retrace_ms"].get<double>();
    EXPECT_LT(other_ms, 2.0);
}

TEST_F(ProgramCommandTest, TextReportWithTheTraceOfItsDelays) {
    const vidsyn_test::ToolRun run = Program("640,480,8 --trace");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("screen on"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("virtual duration"), std::string::npos);
    EXPECT_NE(run.out.find("delay 250 ticks"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("retrace wait"), std::string::npos);
}

TEST_F(ProgramCommandTest, UnknownSynthesizerLeavesTheScreenDarkAndSaysWhy) {
    EditCardFile("pll=988", "pll=1");
    const vidsyn_test::ToolRun run = Program("640,480,8 --json");
    EXPECT_EQ(run.status, 1);
    const auto report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["result"], 1);
    EXPECT_EQ(report["screen"], "dark");
    EXPECT_NE(report["screen_reason"].get<std::string>().find("pll 1"), std::string::npos);
    EXPECT_TRUE(report["clocks"]["pixel_mhz"].is_null());
}

TEST_F(ProgramCommandTest, ModeOutsideTheTable) {
    const vidsyn_test::ToolRun run = Program("641,480,8");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("not in the"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace vidsyn_test
