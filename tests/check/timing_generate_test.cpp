// "vidsyn timing generate": what the command prints and refuses, and --install on a copy of
// the example machine with the report of whether the mode table reaches the timing.
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 reports the std::function members inside std::regex as maybe uninitialized in the
// sanitizer build, a false positive within the standard library.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "display_standards/known_timings.h"
#include "display_standards/modeline.h"
#include "display_standards/timing_formulas.h"
#include "display_standards/video_formats.h"
#include "tests/support/example_machine.h"
#include "tests/support/tool_run.h"
#include "tool/exchange/clock_choice.h"
#include "tool/exchange/timing_section.h"

namespace {

using nlohmann::json;
using vidsyn_test::ExampleMachine;
using vidsyn_test::RunShell;
using vidsyn_test::RunVidsyn;

TEST(TimingGenerate, ClosestClockIsTheNearestTheSynthesizerGives) {
    // The card file's own value for 108 MHz is 0x51,0x09 (108.04 MHz); nothing lands nearer
    // than the search's choice, and the choice is what the simulated card makes of it.
    const auto c = vidsyn_tool::ClosestPixelClock(108.0);
    EXPECT_LE(std::fabs(c.mhz - 108.0), std::fabs(14.31818 * 83 / 11 - 108.0));
    EXPECT_NEAR(c.error_percent, (c.mhz / 108.0 - 1) * 100, 1e-9);
    EXPECT_LT(std::fabs(c.error_percent), 0.05);
    EXPECT_EQ(vidsyn_tool::PllValue(108.0, c).rfind("108.000,0x", 0), 0u);
}

// The command: the section as timing import writes it, and the machine's view of it.
TEST(TimingGenerate, PrintsTheSectionWithTheCardsClockAndTheMonitorsVerdict) {
    const auto run = RunVidsyn("timing generate 1024 768 60 --json");
    ASSERT_EQ(run.status, 0) << run.err;
    const json out = json::parse(run.out);
    const auto t =
        display_standards::GenerateTiming(1024, 768, 60, display_standards::TimingMethod::kCvt);
    EXPECT_EQ(out["name"], "1024,768,8");
    EXPECT_EQ(out["section"], vidsyn_tool::FormatTimingSection("1024,768,8", *t));
    EXPECT_EQ(out["source"], "CVT 1024x768 at 60 Hz");
    const double mhz = t->pixel_khz / 1000.0;
    EXPECT_NEAR(out["card_clock"]["mhz"].get<double>(), mhz, mhz * 0.005);
    EXPECT_NEAR(out["card_clock"]["error_percent"].get<double>(),
                (out["card_clock"]["mhz"].get<double>() / mhz - 1) * 100, 0.01);
    EXPECT_TRUE(out["monitor"]["accepts"]);  // 47.8 kHz, 60 Hz: inside 30-64, 50-100

    // Beyond the example monitor's MaxResolution 1280,1024 and its 64 kHz.
    const json big = json::parse(RunVidsyn("timing generate 1920 1080 60 --json").out);
    EXPECT_FALSE(big["monitor"]["accepts"]);
    const std::string notes = big["monitor"]["notes"].dump();
    EXPECT_NE(notes.find("MaxResolution 1280 x 1024"), std::string::npos) << notes;
    EXPECT_NE(notes.find("67.158 kHz outside Mode1's 30-64 kHz"), std::string::npos) << notes;

    // The same timing in the peers' forms.
    const auto dmt = *display_standards::FindDmtTiming(1920, 1080, 60);
    EXPECT_EQ(RunVidsyn("timing generate --dmt 0x52 --modeline").out,
              display_standards::FormatModeline(display_standards::ToTiming(dmt)));
    EXPECT_EQ(RunVidsyn("timing generate --dmt 82 --xrandr").out,
              "xrandr --newmode \"1920x1080_60.00\"  148.500  1920 2008 2052 2200  1080 1084 "
              "1089 1125  +hsync +vsync\n");
    // Each form reads back through timing import as the same section.
    const std::string program = vidsyn_test::ShellQuote(vidsyn_test::ProgramPath("vidsyn"));
    const std::string gtf_section =
        json::parse(RunVidsyn("timing generate 1600 900 75 --method gtf --json").out)["section"];
    for (const char* form : {"--modeline", "--fbmode", "--xrandr"}) {
        const auto back = RunShell(program + " timing generate 1600 900 75 --method gtf " + form +
                                   " | " + program + " timing import");
        EXPECT_EQ(back.out, gtf_section) << form << "\n" << back.err;
    }
    EXPECT_EQ(RunVidsyn("timing generate 1920 1080 60 --method cvt-rb2 --xrandr").out,
              "xrandr --newmode \"1920x1080_60.00\"  133.320  1920 1928 1960 2000  1080 1097 "
              "1105 1111  +hsync -vsync\n");
}

TEST(TimingGenerate, RefusesInterlacedTimingsAndWhatItCannotRead) {
    struct Case {
        const char* arguments;
        int status;
        const char* says;
    };
    const Case kCases[] = {
        {"--dmt 0x0f", 1, "interlaced; a TIMING.INI section cannot hold"},
        {"1024x768 60", 2, "W H HZ are three numbers"},
        {"1024 768", 2, "W H HZ are three numbers"},
        {"1024 abc 60", 2, "\"abc\" is no height"},
        {"0 768 60", 2, "\"0\" is no width"},
        {"1024 768 -60", 2, ""},
        {"1024 768 0", 2, "\"0\" is no refresh"},
        {"1024 768 60.0.0", 2, "is no refresh"},
        {"1024 768 60 --method cvt-rb3", 2, "--method is cvt, cvt-rb, cvt-rb2 or gtf"},
        {"--dmt 0x99", 2, "no DMT identifier"},
        {"--dmt 0x10 --vic 16", 2, "one of them"},
        {"--vic 150", 2, "no CTA-861 VIC"},
        {"1024 768 1001", 2, "is no refresh"},
        {"--install 1024 768 60", 2, "--install needs --machine"},
    };
    for (const Case& c : kCases) {
        const auto run = RunVidsyn(std::string("timing generate ") + c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.out << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.arguments << "\n" << run.err;
        EXPECT_EQ(run.out, "") << c.arguments;
    }
    // An interlaced format of the video format table, when the table holds one.
    for (const display_standards::KnownTiming& k : display_standards::VideoFormats())
        if (k.interlaced) {
            const auto run = RunVidsyn("timing generate --vic " + std::string(k.source).substr(4));
            EXPECT_EQ(run.status, 1) << k.source;
            EXPECT_NE(run.err.find("interlaced"), std::string::npos) << run.err;
            break;
        }
}

// --install: the section lands in TIMING.INI under the lock, and the report says whether the
// library's mode table reaches it on this machine, and why not.
TEST(TimingGenerate, InstallAddsTheSectionAndSaysWhetherTheModeTableReachesIt) {
    ExampleMachine machine;
    const std::string before = machine.ReadProfile("TIMING.INI");
    const auto wide = RunVidsyn(machine.Option() + "timing generate 1440 900 60 --install");
    ASSERT_EQ(wide.status, 0) << wide.err;
    const std::string after = machine.ReadProfile("TIMING.INI");
    EXPECT_EQ(after.substr(0, before.size()), before);
    const auto t =
        display_standards::GenerateTiming(1440, 900, 60, display_standards::TimingMethod::kCvt);
    std::string unix_text = after;  // the section is written in the file's own line ends
    std::erase(unix_text, '\r');
    EXPECT_NE(unix_text.find(vidsyn_tool::FormatTimingSection("1440,900,8", *t)),
              std::string::npos);
    // A mode the monitor does not take stays out of the card file and the monitor's list.
    EXPECT_NE(wide.out.find("1440,900,8 (CVT 1440x900 at 60 Hz): not reached: the monitor does not "
                            "accept it: larger than the monitor's MaxResolution 1280 x 1024"),
              std::string::npos)
        << wide.out;
    EXPECT_EQ(wide.out.find("card021A.ini"), std::string::npos) << wide.out;
    EXPECT_NE(wide.out.find("the monitor \"Example 17 inch monitor\" does not accept it: larger "
                            "than the monitor's MaxResolution 1280 x 1024"),
              std::string::npos);

    // A section of that name is never changed.
    const auto again = RunVidsyn(machine.Option() + "timing generate 1440 900 75 --install");
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("already has [1440,900,8]; it was left as it is"), std::string::npos);
    EXPECT_EQ(machine.ReadProfile("TIMING.INI"), after);

    // A mode the card and the monitor list, with a pll for the clock the card comes closest
    // to: the table reaches it, and a mode set programs that timing.
    const auto gtf =
        display_standards::GenerateTiming(1152, 864, 70, display_standards::TimingMethod::kGtf);
    const auto clock = vidsyn_tool::ClosestPixelClock(gtf->pixel_khz / 1000.0);
    std::string card = machine.ReadProfile("card021A.ini");
    card.replace(card.find("1280,1024,8=1"), 0, "1152,864,8=1\n");
    card += "\n[1152,864,8]\npll=" + vidsyn_tool::PllValue(gtf->pixel_khz / 1000.0, clock) + "\n";
    machine.WriteProfile("card021A.ini", card);
    std::string monitors = machine.ReadProfile("MONITOR.INI");
    monitors.replace(monitors.find("1280,1024,8=0,0,0,0"), 0, "1152,864,8=0,0,0,0\n");
    machine.WriteProfile("MONITOR.INI", monitors);
    const auto reached =
        RunVidsyn(machine.Option() + "timing generate 1152 864 70 --method gtf --install --json");
    ASSERT_EQ(reached.status, 0) << reached.err;
    const json out = json::parse(reached.out);
    EXPECT_EQ(out["install"]["name"], "1152,864,8");
    EXPECT_TRUE(out["install"]["reached"]) << out.dump(2);
    EXPECT_EQ(out["install"]["why"], nullptr) << out.dump(2);
    const auto timing = RunVidsyn(machine.Option() + "timing 1152,864,8 --json");
    ASSERT_EQ(timing.status, 0) << timing.err;
    const json base = json::parse(timing.out)["base"];
    EXPECT_EQ(base["h_total"], gtf->h_total);
    EXPECT_EQ(base["v_total"], gtf->v_total);
    const auto set = RunVidsyn(machine.Option() + "set 1152x864x8");
    EXPECT_EQ(set.status, 0) << set.out << set.err;
}

// A timing the machine's monitor takes goes into the card file with its clock and into the
// monitor's list: set programs it with no edit of the user's.
TEST(TimingGenerate, InstallMakesATimingTheMonitorTakesReachable) {
    ExampleMachine machine;
    const auto t =
        display_standards::GenerateTiming(1024, 600, 60, display_standards::TimingMethod::kCvt);
    ASSERT_TRUE(t);
    const auto install = RunVidsyn(machine.Option() + "timing generate 1024 600 60 --install");
    ASSERT_EQ(install.status, 0) << install.err;
    for (const char* line : {"card021A.ini: offered, each with its clock: 1024,600,8;",
                             "MONITOR.INI: [Example 17 inch monitor] lists 1024,600,8;",
                             "1024,600,8 (CVT 1024x600 at 60 Hz): set reaches it\n"})
        EXPECT_NE(install.out.find(line), std::string::npos) << line << "\n" << install.out;
    const auto set = RunVidsyn(machine.Option() + "set 1024x600x8");
    ASSERT_EQ(set.status, 0) << set.err;
    const std::string encoded = "encode " + std::to_string(t->h_total / 8 * 8) + " x " +
                                std::to_string(t->v_total) + " total, 1024 x 600 shown";
    EXPECT_NE(set.out.find(encoded), std::string::npos) << set.out;
}

// Without --machine the bundled example is read where it lies, never copied nor written: it
// works with no temporary folder to copy it into, and the example's files keep their times.
TEST(TimingGenerate, WithoutMachineReadsTheExampleInPlace) {
    const std::filesystem::path example = VIDSYN_SOURCE_DIR "/examples/machine";
    const auto times = [&] {
        std::map<std::string, std::filesystem::file_time_type> t;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(example))
            t[entry.path().string()] = entry.last_write_time();
        return t;
    };
    const auto before = times();
    const auto run = RunShell("TMPDIR=/nonexistent/folder " +
                              vidsyn_test::ShellQuote(vidsyn_test::ProgramPath("vidsyn")) +
                              " timing generate 1920 1080 60 --fit");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("[1920,1080,8]"), std::string::npos) << run.out;
    EXPECT_EQ(times(), before);
}

}  // namespace
