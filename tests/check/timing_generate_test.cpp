// "vidsyn timing generate": the formulas and tables against edid-decode's calculators and
// xcvt's cvt, what the command prints and refuses, and --install on a copy of the example
// machine with the report of whether the mode table reaches the timing.
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 reports the std::function members inside std::regex as maybe uninitialized in the
// sanitizer build, a false positive within the standard library.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/example_machine.h"
#include "tests/support/tool_run.h"
#include "tool/exchange/clock_choice.h"
#include "tool/exchange/known_timings.h"
#include "tool/exchange/modeline.h"
#include "tool/exchange/timing_generator.h"
#include "tool/exchange/video_formats.h"

namespace {

using nlohmann::json;
using vidsyn_test::ExampleMachine;
using vidsyn_test::RunShell;
using vidsyn_test::RunVidsyn;
using vidsyn_tool::ExchangeTiming;
using vidsyn_tool::GenerateTiming;
using vidsyn_tool::TimingMethod;

bool Installed(const std::string& program) {
    return RunShell("command -v " + program).status == 0;
}

// A timing in one line: size, clock in kHz, horizontal and vertical porch/sync/porch and
// polarities, (N negative, P positive).
std::string Line(int w, int h, long khz, int hfp, int hs, int hbp, bool hneg, int vfp, int vs,
                 int vbp, bool vneg) {
    std::ostringstream s;
    s << w << "x" << h << " " << khz << " kHz " << hfp << "/" << hs << "/" << hbp << " "
      << (hneg ? "N" : "P") << " " << vfp << "/" << vs << "/" << vbp << " " << (vneg ? "N" : "P");
    return s.str();
}

std::string Line(const ExchangeTiming& t) {
    return Line(t.h_disp, t.v_disp, t.pixel_khz, t.h_fp, t.h_sync, t.h_bp, t.h_negative, t.v_fp,
                t.v_sync, t.v_bp, t.v_negative);
}

// edid-decode's account of one timing (--cvt, --gtf, --vic), borders counted into the
// porches; "i" after the size for an interlaced one.
std::string EdidDecodeLine(const std::string& arguments) {
    const auto run = RunShell("edid-decode " + arguments);
    static const std::regex entry(
        R"((\d+)x(\d+)(i?)\s+[\d.]+ Hz .* ([\d.]+) MHz.*\n)"
        R"(\s+Hfront\s+(\d+) Hsync\s+(\d+) Hback\s+(\d+) Hpol (\w)(?: Hborder (\d+))?\n)"
        R"(\s+Vfront\s+(\d+) Vsync\s+(\d+) Vback\s+(\d+) Vpol (\w)(?: Vborder (\d+))?)");
    std::smatch m;
    if (!std::regex_search(run.out, m, entry)) return "no timing in: " + run.out;
    const int hb = m[9].matched ? std::stoi(m[9]) : 0, vb = m[14].matched ? std::stoi(m[14]) : 0;
    std::string line =
        Line(std::stoi(m[1]), std::stoi(m[2]), std::lround(std::stod(m[4]) * 1000),
             std::stoi(m[5]) + hb, std::stoi(m[6]), std::stoi(m[7]) + hb, m[8] == "N",
             std::stoi(m[10]) + vb, std::stoi(m[11]), std::stoi(m[12]) + vb, m[13] == "N");
    return m[3].matched && m[3].length() ? line + " i" : line;
}

// xcvt's cvt (-r for reduced blanking), in the words of what libxcvt works out as the
// standard does: the totals, the end of the horizontal sync (the middle of the blanking), the
// vertical porches and sync, the polarities, and for normal blanking the pixel clock. libxcvt
// narrows the horizontal sync by a cell when its start falls on a cell edge, and takes the
// reduced-blanking clock from the estimated line period; there it differs from the standard.
std::string CvtWords(int w, int h, int h_total, int h_sync_end, long khz, int vfp, int vs,
                     int v_total, bool hneg, bool vneg, bool reduced) {
    std::ostringstream s;
    s << w << "x" << h << " total " << h_total << "x" << v_total << " hsync end " << h_sync_end
      << " v " << vfp << "/" << vs << " " << (hneg ? "N" : "P") << (vneg ? "N" : "P");
    if (!reduced) s << " " << khz << " kHz";
    return s.str();
}

std::string CvtWords(const ExchangeTiming& t, bool reduced) {
    return CvtWords(t.h_disp, t.v_disp, t.h_total, t.h_disp + t.h_fp + t.h_sync, t.pixel_khz,
                    t.v_fp, t.v_sync, t.v_total, t.h_negative, t.v_negative, reduced);
}

std::string CvtProgramWords(const std::string& arguments, bool reduced) {
    const auto run = RunShell("cvt " + arguments);
    static const std::regex modeline(
        R"(Modeline "[^"]*"\s+([\d.]+)\s+(\d+) (\d+) (\d+) (\d+)\s+(\d+) (\d+) (\d+) (\d+) ([+-])hsync ([+-])vsync)");
    std::smatch m;
    if (!std::regex_search(run.out, m, modeline)) return "no modeline in: " + run.out;
    auto n = [&](int i) { return std::stoi(m[i]); };
    return CvtWords(n(2), n(6), n(5), n(4), std::lround(std::stod(m[1]) * 1000), n(7) - n(6),
                    n(8) - n(7), n(9), m[10] == "-", m[11] == "-", reduced);
}

struct SizeRate {
    int width, height;
    const char* hz;
};

// Sizes of old and new monitors, the common refreshes and some uncommon ones (a fraction, a
// high rate, a width of no whole number of 8-pixel cells).
const SizeRate kSizes[] = {
    {640, 480, "60"},   {800, 600, "75"},    {1024, 768, "85"},    {1152, 864, "70"},
    {1280, 1024, "60"}, {1280, 720, "50"},   {1600, 900, "59.94"}, {1920, 1080, "60"},
    {1920, 1200, "60"}, {2560, 1440, "144"}, {3440, 1440, "100"},  {3840, 2160, "30"},
};

TEST(TimingGenerate, FormulasAgreeWithEdidDecodeAndCvt) {
    if (!Installed("edid-decode")) GTEST_SKIP() << "edid-decode is not installed";
    const bool cvt = Installed("cvt");
    struct Method {
        TimingMethod method;
        const char* edid_decode;  // the calculator's arguments after the size
        const char* cvt;          // cvt's option, or null when it has no such method
    };
    const Method kMethods[] = {
        {TimingMethod::kCvt, "--cvt %s,rb=0", ""},
        {TimingMethod::kCvtRb, "--cvt %s,rb=1", "-r "},
        {TimingMethod::kCvtRb2, "--cvt %s,rb=2", nullptr},
        {TimingMethod::kGtf, "--gtf %s", nullptr},
    };
    for (const Method& m : kMethods)
        for (const SizeRate& s : kSizes) {
            const std::string size =
                "w=" + std::to_string(s.width) + ",h=" + std::to_string(s.height) + ",fps=" + s.hz;
            char arguments[96];
            std::snprintf(arguments, sizeof arguments, m.edid_decode, size.c_str());
            const auto t = GenerateTiming(s.width, s.height, std::stod(s.hz), m.method);
            ASSERT_TRUE(t) << arguments;
            EXPECT_EQ(Line(*t), EdidDecodeLine(arguments)) << arguments;
            // cvt gives reduced blanking only at multiples of 60 Hz, and a width of no whole
            // number of cells in a way of its own.
            const bool reduced = m.method == TimingMethod::kCvtRb;
            if (cvt && m.cvt && s.width % 8 == 0 &&
                (!reduced || std::stod(s.hz) == 60 || std::stod(s.hz) == 120)) {
                const std::string cvt_arguments =
                    m.cvt + std::to_string(s.width) + " " + std::to_string(s.height) + " " + s.hz;
                EXPECT_EQ(CvtWords(*t, reduced), CvtProgramWords(cvt_arguments, reduced))
                    << "cvt " << cvt_arguments;
            }
        }
    // GTF rounds the width to the nearest whole cell: its 1366 is 1368 wide.
    EXPECT_EQ(GenerateTiming(1366, 768, 60, TimingMethod::kGtf)->h_disp, 1368);
}

// What no formula can give a timing for.
TEST(TimingGenerate, FormulasGiveNothingForImpossibleSizesAndRates) {
    for (TimingMethod m :
         {TimingMethod::kCvt, TimingMethod::kCvtRb, TimingMethod::kCvtRb2, TimingMethod::kGtf}) {
        EXPECT_FALSE(GenerateTiming(0, 768, 60, m));
        EXPECT_FALSE(GenerateTiming(1024, -1, 60, m));
        EXPECT_FALSE(GenerateTiming(1024, 768, 0, m));
        EXPECT_FALSE(GenerateTiming(1024, 768, NAN, m));
        // No time is left for the picture: the blanking alone takes longer than a frame.
        EXPECT_FALSE(GenerateTiming(1024, 768, 5000, m)) << static_cast<int>(m);
    }
}

// Every video format of the table against edid-decode's account of its VIC.
TEST(TimingGenerate, VideoFormatTableIsEdidDecodes) {
    if (!Installed("edid-decode")) GTEST_SKIP() << "edid-decode is not installed";
    for (const vidsyn_tool::KnownTiming& k : vidsyn_tool::VideoFormats()) {
        const std::string vic = std::string(k.source).substr(4);
        const std::string ours = Line(k.width, k.height, k.pixel_khz, k.h_fp, k.h_sync, k.h_bp,
                                      k.h_negative, k.v_fp, k.v_sync, k.v_bp, k.v_negative);
        EXPECT_EQ(k.interlaced ? ours + " i" : ours, EdidDecodeLine("--vic " + vic)) << k.source;
    }
}

// --dmt knows every DMT identifier edid-decode lists (the values of each are held to
// edid-decode's in the monitor import tests).
TEST(TimingGenerate, DmtTableHoldsEveryListedIdentifier) {
    if (!Installed("edid-decode")) GTEST_SKIP() << "edid-decode is not installed";
    const std::string listing = RunShell("edid-decode --list-dmts").out;
    std::set<std::string> listed, ours;
    static const std::regex id(R"(^(DMT 0x[0-9a-f]+):)", std::regex::multiline);
    for (std::sregex_iterator it(listing.begin(), listing.end(), id), end; it != end; ++it)
        listed.insert((*it)[1]);
    for (const vidsyn_tool::KnownTiming& k : vidsyn_tool::DmtTimings()) ours.insert(k.source);
    EXPECT_EQ(ours, listed);
    EXPECT_EQ(listed.size(), 88u);
}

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
    const auto t = GenerateTiming(1024, 768, 60, TimingMethod::kCvt);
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
    const auto dmt = *vidsyn_tool::FindDmtTiming(1920, 1080, 60);
    EXPECT_EQ(RunVidsyn("timing generate --dmt 0x52 --modeline").out,
              vidsyn_tool::FormatModeline(vidsyn_tool::ToExchangeTiming(dmt)));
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
    for (const vidsyn_tool::KnownTiming& k : vidsyn_tool::VideoFormats())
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
    const auto t = GenerateTiming(1440, 900, 60, TimingMethod::kCvt);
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
    const auto gtf = GenerateTiming(1152, 864, 70, TimingMethod::kGtf);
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
    const auto t = GenerateTiming(1024, 600, 60, TimingMethod::kCvt);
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

}  // namespace
