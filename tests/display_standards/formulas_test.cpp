// The formulas and the tables against the peers: edid-decode's calculators (--cvt, --gtf,
// --vic, --list-dmts) and xcvt's cvt.
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 reports the std::function members inside std::regex as maybe uninitialized in the
// sanitizer build, a false positive within the standard library.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "display_standards/known_timings.h"
#include "display_standards/timing_formulas.h"
#include "display_standards/video_formats.h"
#include "tests/display_standards/peer_tools.h"

namespace {

using display_standards::GenerateTiming;
using display_standards::Timing;
using display_standards::TimingMethod;
using display_standards_test::EdidDecodeLine;
using display_standards_test::Installed;
using display_standards_test::Line;
using display_standards_test::RunPeer;

std::string Line(const Timing& t) {
    return Line(t.h_disp, t.v_disp, t.pixel_khz, t.h_fp, t.h_sync, t.h_bp, t.h_negative, t.v_fp,
                t.v_sync, t.v_bp, t.v_negative);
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

std::string CvtWords(const Timing& t, bool reduced) {
    return CvtWords(t.h_disp, t.v_disp, t.h_total, t.h_disp + t.h_fp + t.h_sync, t.pixel_khz,
                    t.v_fp, t.v_sync, t.v_total, t.h_negative, t.v_negative, reduced);
}

std::string CvtProgramWords(const std::string& arguments, bool reduced) {
    const auto run = RunPeer("cvt " + arguments);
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

TEST(Formulas, AgreeWithEdidDecodeAndCvt) {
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
            EXPECT_EQ(Line(*t),
                      EdidDecodeLine(RunPeer(std::string("edid-decode ") + arguments).out))
                << arguments;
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

// Reduced blanking keeps at least 7 lines of vertical back porch where its minimum blanking
// time would leave fewer, as edid-decode does at the sizes where that sets the blanking;
// libxcvt keeps 6, and cvt's 720x400 at 60 Hz shows the one line.
TEST(Formulas, ReducedBlankingKeepsSevenLinesOfBackPorch) {
    if (Installed("edid-decode")) {
        const SizeRate kShortBlanking[] = {
            {640, 480, "50"}, {720, 576, "50"}, {1366, 768, "50"}, {720, 400, "70"}};
        for (const SizeRate& s : kShortBlanking) {
            const std::string arguments = "--cvt w=" + std::to_string(s.width) +
                                          ",h=" + std::to_string(s.height) + ",fps=" + s.hz +
                                          ",rb=1";
            const auto t = GenerateTiming(s.width, s.height, std::stod(s.hz), TimingMethod::kCvtRb);
            ASSERT_TRUE(t) << arguments;
            EXPECT_EQ(t->v_bp, 7) << arguments;
            EXPECT_EQ(Line(*t), EdidDecodeLine(RunPeer("edid-decode " + arguments).out))
                << arguments;
        }
    }
    const auto t = GenerateTiming(720, 400, 60, TimingMethod::kCvtRb);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->v_bp, 7);
    if (!Installed("cvt")) GTEST_SKIP() << "cvt is not installed";
    Timing libxcvt = *t;
    libxcvt.v_bp = 6;
    libxcvt.v_total -= 1;
    EXPECT_EQ(CvtWords(libxcvt, true), CvtProgramWords("-r 720 400 60", true));
}

// What no formula can give a timing for.
TEST(Formulas, GiveNothingForImpossibleSizesAndRates) {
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
TEST(Tables, VideoFormatsAreEdidDecodes) {
    if (!Installed("edid-decode")) GTEST_SKIP() << "edid-decode is not installed";
    for (const display_standards::KnownTiming& k : display_standards::VideoFormats()) {
        const std::string vic = std::string(k.source).substr(4);
        const std::string ours = Line(k.width, k.height, k.pixel_khz, k.h_fp, k.h_sync, k.h_bp,
                                      k.h_negative, k.v_fp, k.v_sync, k.v_bp, k.v_negative);
        EXPECT_EQ(k.interlaced ? ours + " i" : ours,
                  EdidDecodeLine(RunPeer("edid-decode --vic " + vic).out))
            << k.source;
    }
}

// The table holds every DMT identifier edid-decode lists (the values of each are held to
// edid-decode's in the monitor import tests).
TEST(Tables, DmtHoldsEveryListedIdentifier) {
    if (!Installed("edid-decode")) GTEST_SKIP() << "edid-decode is not installed";
    const std::string listing = RunPeer("edid-decode --list-dmts").out;
    std::set<std::string> listed, ours;
    static const std::regex id(R"(^(DMT 0x[0-9a-f]+):)", std::regex::multiline);
    for (std::sregex_iterator it(listing.begin(), listing.end(), id), end; it != end; ++it)
        listed.insert((*it)[1]);
    for (const display_standards::KnownTiming& k : display_standards::DmtTimings())
        ours.insert(k.source);
    EXPECT_EQ(ours, listed);
    EXPECT_EQ(listed.size(), 88u);
}

}  // namespace
