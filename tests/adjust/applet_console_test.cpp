// The control applet's commands of the vidsyn tool, run as a user runs them, in one lifetime
// with the driver's commands, on the small machine of these tests.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/adjust/adjust_machine.h"
#include "tests/support/tool_run.h"

namespace {

using vidsyn_test::AdjustMachine;

// One JSON object per line of the run's output, keyed by the command as typed.
std::vector<nlohmann::json> JsonLines(const std::string& out) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    // Lines that don't open with a brace are skipped, so other text in the merged output can't
    // shift the indices; a line that does open with one but isn't valid JSON makes parse throw,
    // which fails the test.
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] == '{') lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// The frequency ("56.90 Hz") that stands just before marker in text; empty when none does.
std::string WordBefore(const std::string& text, const std::string& marker) {
    const std::size_t end = text.find(marker);
    if (end == std::string::npos) return "";
    const std::size_t unit = text.rfind(' ', end - 1);
    const std::size_t start = unit == std::string::npos ? 0 : text.rfind(' ', unit - 1) + 1;
    return text.substr(start, end - start);
}

// The frequency ("56.90 Hz") that stands just after marker in text; empty when none does.
std::string WordAfter(const std::string& text, const std::string& marker) {
    const std::size_t at = text.find(marker);
    if (at == std::string::npos) return "";
    const std::size_t start = at + marker.size();
    const std::size_t unit = text.find(' ', start);
    const std::size_t end =
        unit == std::string::npos ? text.size() : text.find_first_of(" \n", unit + 1);
    return text.substr(start, (end == std::string::npos ? text.size() : end) - start);
}

// GoogleTest builds a new fixture for each test, so the AdjustMachine constructor writes its three
// profile files afresh; a test that wants other limits overwrites MONITOR.INI before it runs the
// tool.
class AppletConsole : public ::testing::Test {
  protected:
    // The quotes keep a path with spaces in one argument, and the trailing space lets callers
    // append the commands directly.
    std::string Machine() const { return "--machine '" + folder.path().string() + "' "; }
    AdjustMachine folder;
};

TEST_F(AppletConsole, AdjustmentStepsSayWhyTheyAreRefused) {
    // Lowers the monitor's maximum from 64 to 32 kHz, so that the hsize step below is refused:
    // value 117 asks for a total of 896 - 117 - 1 = 778 pixels, and 25,175,000 / 778 is 32,358 Hz.
    folder.WriteProfile("MONITOR.INI",
                        "[VERSION]\r\nver=1.0\r\n[UNKNOWN monitor]\r\nmaxKHz=32\r\nminKHz=31\r\n"
                        "640,480,8=0,0,0,0\r\n");
    const vidsyn_test::ToolRun run = vidsyn_test::RunToolMerged(
        Machine() +
        "--json adjust get hpos + set 640x480x8 + adjust begin 800x600x8 "
        "+ adjust begin + adjust set hsize 117 + adjust set hpos 101 + "
        "adjust set hpos 0 --preview + adjust get hpos + adjust end "
        "--store --close");
    // The refused steps make the run's status 1; the chain goes on after each of them.
    ASSERT_EQ(run.status, 1) << run.out;
    const auto lines = JsonLines(run.out);
    // Nine commands give nine lines, refused ones included, so an index below is the command's
    // place in the chain, counted from 0.
    ASSERT_EQ(lines.size(), 9u) << run.out;
    EXPECT_EQ(lines[0]["result"], -2);
    EXPECT_EQ(lines[0]["why"], "no adjustment is open (adjust begin opens one)");
    EXPECT_EQ(lines[2]["result"], -3);
    EXPECT_EQ(lines[2]["why"], "the current mode is 640x480x8");
    EXPECT_EQ(lines[3]["monitor_name"], "UNKNOWN monitor");
    EXPECT_EQ(lines[4]["result"], -3);
    // 896 - 800: the refused step left the horizontal total at 800.
    EXPECT_EQ(lines[4]["value"], 96);  // the current value, written back
    EXPECT_NE(lines[4]["why"].get<std::string>().find(
                  "32.36 kHz and 61.63 Hz: outside the monitor's frequency limits (above its "
                  "maxKHz"),
              std::string::npos)
        << lines[4]["why"];
    EXPECT_EQ(lines[5]["why"], "value out of range: a position is 0 to 100 %");
    EXPECT_EQ(lines[6]["result"], 0);
    EXPECT_EQ(lines[7]["value"], 0);
    // A position only divides the blanking between the porches, so the frequency is still that of
    // the base total: 25,175,000 / 800 = 31,468 Hz, in tenths.
    EXPECT_EQ(lines[7]["h_freq_tenths_hz"], 314680);
    // The preview flag does not keep a change out of the store. Position 0 leaves a back porch of
    // 1 and a front porch of 63, and the line holds base minus adjusted: 16 - 63 = -47.
    EXPECT_EQ(lines[8]["stored"], "[card1 & UNKNOWN monitor] 640,480,8=0,0,-47,0");
    EXPECT_EQ(folder.ReadProfile("ADJUST.INI"),
              "\r\n[card1 & UNKNOWN monitor]\r\n640,480,8=0,0,-47,0");
}

// The sizes "adjust get" shows as accepted are exactly those "adjust set" takes (the library
// checks a size only against the monitor's limits), and a value that reads back otherwise
// than it was set says so.
TEST_F(AppletConsole, ShownSizesAreTheOnesSetAccepts) {
    folder.WriteProfile("MONITOR.INI",
                        "[VERSION]\r\nver=1.0\r\n[UNKNOWN monitor]\r\nmaxKHz=32\r\nminKHz=31\r\n"
                        "640,480,8=0,0,0,0\r\n");
    // Both runs begin with these two commands, so their own steps start at line index 2.
    const std::string open = Machine() + "--json set 640x480x8 + adjust begin + ";
    const auto shown = JsonLines(vidsyn_test::RunToolMerged(open + "adjust get hsize").out);
    ASSERT_EQ(shown.size(), 3u);
    // The bounds come from the tool's answer, not from constants, so the test compares two
    // commands with each other. At the upper end, 116 gives a total of 779 and 32,317 Hz, while
    // 117 gives 778 and 32,358 Hz, past the 32,320 Hz limit.
    const int low = shown[2]["accepted_min"], high = shown[2]["accepted_max"];
    ASSERT_GT(low, 0);
    ASSERT_LT(low, high);
    struct Step {
        int value, result;
        const char* why_part;
    };
    // One step outside each bound must be refused, and the bound itself accepted. The refused pair
    // runs first, while the timing is still the base one.
    const Step steps[] = {
        {low - 1, -3, "below its minKHz + 1 %); adjust set takes "},
        {high + 1, -3, "above its maxKHz + 1 %); adjust set takes "},
        {low, 0, "it reads back as "},
        {high, 0, "it reads back as "},
    };
    // Every step ends in a separator, so the chain needs one more command after it; the "adjust
    // get vsize" below fills that place and adds the seventh line.
    std::string chain = open;
    for (const Step& s : steps) chain += "adjust set hsize " + std::to_string(s.value) + " + ";
    const auto lines = JsonLines(vidsyn_test::RunToolMerged(chain + "adjust get vsize").out);
    ASSERT_EQ(lines.size(), 3u + std::size(steps));
    const std::string span = std::to_string(low) + ".." + std::to_string(high);
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const auto& line = lines[2 + i];
        SCOPED_TRACE(line.dump());
        EXPECT_EQ(line["result"], steps[i].result);
        // A refused step explains itself under "why", an accepted one under "note"; the nested
        // default reads whichever is there.
        const std::string text = line.value("why", line.value("note", ""));
        EXPECT_NE(text.find(steps[i].why_part), std::string::npos);
        // A refusal must name the whole accepted span. An accepted size reads one higher because
        // setting v makes the total maximum - v - 1, while reading gives maximum - total.
        const std::string expected = steps[i].result != 0
                                         ? span
                                         : "reads back as " + std::to_string(steps[i].value + 1) +
                                               " (a size reads one more than the value set)";
        EXPECT_NE(text.find(expected), std::string::npos);
    }
}

TEST_F(AppletConsole, QueriesAndRawCallsShareTheDriversLifetime) {
    const vidsyn_test::ToolRun run = vidsyn_test::RunToolMerged(
        Machine() +
        "--json set 800x600x8 + mode + resolutions 8 + depths + rates 640x480x8 + "
        "monitor Small monitor + notify add 5 0x400 7 + set 640x480x8 + "
        "vsc 26 + vsc 1 0 00000000000000000000 + vsc 12 --window 5");
    ASSERT_EQ(run.status, 1) << run.out;  // vsc 26 is no function
    const auto lines = JsonLines(run.out);
    // One line per command, the failing "vsc 26" included, so the two raw calls after it still
    // run.
    ASSERT_EQ(lines.size(), 11u) << run.out;
    EXPECT_EQ(lines[1]["width"], 800);
    // 40,000,000 / 1056 is 37,878 Hz, cut to whole kHz.
    EXPECT_EQ(lines[1]["h_khz"], 37);
    EXPECT_EQ(lines[2]["result"], 2);
    EXPECT_EQ(lines[2]["resolutions"][1]["width"], 800);
    EXPECT_EQ(lines[3]["depths"], nlohmann::json::array({8, 16, 32}));
    // 31,468 Hz in units of 100 Hz, cut down.
    EXPECT_EQ(lines[4]["h_freq"], 314);
    EXPECT_EQ(lines[5]["max_khz"], 38);
    EXPECT_EQ(lines[6]["table"].size(), 1u);
    // The window registered by the step before gets one message from this mode set, which works
    // only if both commands share one library lifetime.
    EXPECT_EQ(lines[7]["posted"].size(), 1u) << lines[7];
    EXPECT_EQ(lines[8]["result"], -1);
    // The record comes back in the 10 bytes that the 20 hex digits of the command supplied.
    EXPECT_EQ(lines[9]["record"], "00000100000000001d00");
    EXPECT_EQ(lines[10]["result"], -3);
}

TEST_F(AppletConsole, PictureDrawsTheAdjustedRasterOverTheBaseOne) {
    const std::string svg = (folder.path() / "picture.svg").string();
    const vidsyn_test::ToolRun run =
        vidsyn_test::RunToolMerged(Machine() +
                                   "set 640x480x8 + adjust begin + adjust set vsize 30 "
                                   "+ picture --svg '" +
                                   svg + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("horizontal: 640 visible + 16 front porch + 96 sync + 48 back porch "
                           "= 800 px, 31.47 kHz"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("vertical:   480 visible + 17 front porch + 2 sync + 54 back porch "
                           "= 553 lines"),
              std::string::npos)
        << run.out;
    // The step and the picture name one refresh, with one rounding: the step's record holds it
    // cut to 0.1 Hz, which the text does not show.
    const std::string step = WordBefore(run.out, " vertical; programmed");
    const std::string picture = WordAfter(run.out, "= 553 lines, ");
    EXPECT_EQ(step, picture) << run.out;
    EXPECT_EQ(picture, "56.90 Hz") << run.out;
    std::ifstream file(svg);
    std::stringstream content;
    content << file.rdbuf();
    const std::string text = content.str();
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
    EXPECT_NE(text.find("</svg>"), std::string::npos);
    for (const char* label : {"640 px visible", "96 px sync", "553 lines total per frame",
                              "open adjustment: 800 x 553 total", "stroke-dasharray"})
        EXPECT_NE(text.find(label), std::string::npos) << label;
}

}  // namespace
