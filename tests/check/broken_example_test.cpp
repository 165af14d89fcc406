// The bundled broken example (examples/broken-machine): "vidsyn check" reports each of its
// planted mistakes once, at the line that holds it, and nothing else; the summary shows what
// the mistakes do to a mode set.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/example_machine.h"
#include "tests/support/tool_run.h"

namespace {

using vidsyn_test::ExampleMachine;
using vidsyn_test::RunVidsyn;

struct Mistake {
    const char* file;
    const char* line_text;  // the text the finding's line starts with
    const char* severity;
    const char* message_part;
    int occurrence = 1;  // which line that starts so (the duplicated section is the second)
};

const Mistake kMistakes[] = {
    {"card021A.ini", "tv_monitor_pal=\"PAL TV\"", "note", "leaves the quotes around"},
    {"card021A.ini", "tv_monitor_ntsc=", "error", "reads it into 40 bytes"},
    {"card021A.ini", "; CR58 opens", "error", "ends section [REGDEF]"},
    {"card021A.ini", "pll=25.175,0x79,0x49", "error", "program 40.026 MHz"},
    {"card021A.ini", "1024,768,8=1", "error", "has no section [1024,768,8]"},
    {"TIMING.INI", "H_TOTAL =1056", "error", "a blank stands between the key H_TOTAL"},
    {"TIMING.INI", "Hz=75.000", "error", "more than 10 % apart"},
    {"TIMING.INI", "H_TOTAL=1688", "error", "1280 + 48 + 112 + 240 = 1680", 3},
    {"TIMING.INI", "[1024,768,16]", "error", "is given again here", 2},
    {"MONITOR.INI", "Example 17 inch monitor (second source)=", "error", "points to section"},
    {"MONITOR.INI", "1280,1024,8=", "error", "above this monitor's maxKHz=58", 2},
};

// The 1-based number of the occurrence-th line of text that starts with start.
int LineStartingWith(const std::string& text, const std::string& start, int occurrence) {
    int line = 1;
    for (std::size_t at = 0; at < text.size(); ++line) {
        if (text.compare(at, start.size(), start) == 0 && --occurrence == 0) return line;
        const std::size_t next = text.find('\n', at);
        if (next == std::string::npos) break;
        at = next + 1;
    }
    return -1;
}

TEST(BrokenExample, EachPlantedMistakeIsReportedOnceAndNothingElse) {
    ExampleMachine machine(false, "broken-machine");
    const auto run = RunVidsyn(machine.Option() + "check --json");
    EXPECT_EQ(run.status, 1);
    const auto json = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << run.out << run.err;
    auto findings = json["findings"];
    for (const Mistake& m : kMistakes) {
        const int line = LineStartingWith(machine.ReadProfile(m.file), m.line_text, m.occurrence);
        ASSERT_GT(line, 0) << m.line_text;
        const auto at = std::find_if(findings.begin(), findings.end(), [&](const auto& f) {
            return f["file"] == m.file && f["line"] == line;
        });
        ASSERT_NE(at, findings.end()) << m.file << ":" << line << " " << m.line_text << "\n"
                                      << json["findings"].dump(2);
        EXPECT_EQ((*at)["severity"], m.severity) << m.line_text;
        EXPECT_NE((*at)["message"].get<std::string>().find(m.message_part), std::string::npos)
            << (*at)["message"];
        findings.erase(at);
    }
    EXPECT_TRUE(findings.empty()) << "not planted:\n" << findings.dump(2);
}

TEST(BrokenExample, SummaryShowsWhatTheMistakesDoToAModeSet) {
    ExampleMachine machine(false, "broken-machine");
    const auto json = nlohmann::json::parse(RunVidsyn(machine.Option() + "check --json").out);
    auto row = [&](const char* profile, const char* mode) {
        for (const auto& r : json["modes"])
            if (r["profile"] == profile && r["mode"] == mode) return r;
        ADD_FAILURE() << profile << " " << mode;
        return nlohmann::json{};
    };
    EXPECT_EQ(row("monitor", "1024,768,8")["outcome"],
              "dark: the card file has no [1024,768,8] section");
    EXPECT_FALSE(row("monitor", "1024,768,8")["screen_on"]);
    // The wrong pll values: the PAL TV cannot follow 50 kHz lines.
    const auto tv = row("TV", "640,480,16");
    EXPECT_NEAR(tv["card_clock_mhz"].get<double>(), 40.026, 0.001);
    EXPECT_NE(tv["outcome"].get<std::string>().find("above the monitor's 38 kHz"),
              std::string::npos)
        << tv["outcome"];
    // "Hz" a quarter too high: the limit check fails, so adjustments are not applied.
    EXPECT_EQ(row("monitor", "800,600,24")["limit_code"], 5);
}

TEST(BrokenExample, TextReportNamesFileLineAndSeverity) {
    ExampleMachine machine(false, "broken-machine");
    const auto run = RunVidsyn(machine.Option() + "check");
    EXPECT_EQ(run.status, 1);
    const int line = LineStartingWith(machine.ReadProfile("TIMING.INI"), "H_TOTAL =1056", 1);
    EXPECT_NE(run.out.find("TIMING.INI:" + std::to_string(line) +
                           ": error: a blank stands between the key H_TOTAL"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("10 errors, 0 warnings, 1 note"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("dark: the card file has no [1024,768,8] section"), std::string::npos);
}

}  // namespace
