// "vidsyn timing import" of what the other tools print: xrandr's arguments, fb.modes entries,
// fbset -x Mode sections and edid-decode -X output pasted whole.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/example_machine.h"
#include "tests/support/tool_run.h"
#include "tool/exchange/timing_input.h"

namespace {

using vidsyn_test::ExampleMachine;
using vidsyn_test::RunVidsyn;
using vidsyn_tool::ParseTimingInput;

// Checks timing import at two levels. The first test hands text straight to ParseTimingInput and
// compares each parsed timing as a one-line summary; the others run the vidsyn program and look at
// its exit status, standard output and standard error. TestData reads a stored decoder output as
// raw bytes, and that one text serves both levels, so changing the data file affects the parser
// test as well as the section test. Between them the tests fix what happens with several timings,
// a size given by name and an entry that cannot be used.
std::string TestData(const std::string& name) {
    std::ifstream in(std::string(VIDSYN_SOURCE_DIR "/tests/data/edid/") + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A timing as "label WxH fp/sync/bp fp/sync/bp +- clock-kHz", compared as one text.
std::string Brief(const vidsyn_tool::ImportedTiming& i) {
    const display_standards::Timing& t = i.timing;
    std::ostringstream s;
    s << i.label << " " << t.h_disp << "x" << t.v_disp << " " << t.h_fp << "/" << t.h_sync << "/"
      << t.h_bp << " " << t.v_fp << "/" << t.v_sync << "/" << t.v_bp << " "
      << (t.h_negative ? '-' : '+') << (t.v_negative ? '-' : '+') << " " << t.pixel_khz;
    return s.str();
}

TEST(TimingImport, ReadsTheFormatsOtherToolsPrint) {
    struct Case {
        const char* what;
        std::string input;
        // Expected summaries in input order; the vector comparison also fails on a missing or
        // extra timing.
        std::vector<std::string> timings;
    };
    // Modelines give cumulative positions, so 640 656 752 800 becomes porch 16, sync 96 and back
    // porch 48. An fb.modes timings line gives the pixel period in picoseconds, then left, right,
    // upper and lower margins and the two sync lengths: left 48 is the back porch and right 16 the
    // front porch. A period of 12699 gives 1000000000 / 12699, rounded to 78746 kHz. In the fbset
    // case the two clocks differ on purpose, 65.003 against 65.004, to show which one is taken.
    const Case cases[] = {
        {"xrandr arguments",
         "a 25.175 640 656 752 800 480 490 492 525 -hsync -vsync\n",
         {"a 640x480 16/96/48 10/2/33 -- 25175"}},
        {"xrandr command",
         "xrandr --newmode \"800 x 600\" 40 800 840 968 1056 600 601 605 628 +HSync +VSync\n",
         {"800 x 600 800x600 40/128/88 1/4/23 ++ 40000"}},
        {"fb.modes entries, the syncs low unless high",
         "# fb.modes\nmode \"640x480-60\"\n    # D: 25.175 MHz, H: 31.469 kHz, V: 59.94 Hz\n"
         "    geometry 640 480 640 480 8\n    timings 39722 48 16 33 10 96 2\nendmode\n\n"
         "mode \"1024x768-75\"\n    geometry 1024 768 1024 768 16\n"
         "    timings 12699 176 16 28 1 96 3\n    hsync high\n    vsync high\n"
         "    accel true\n    rgba 5/11,6/5,5/0,0/0\nendmode\n",
         {"640x480-60 640x480 16/96/48 10/2/33 -- 25175",
          "1024x768-75 1024x768 16/96/176 1/3/28 ++ 78746"}},
        {"fbset -x Mode section, its clock from the D: comment",
         "Mode \"1024x768\"\n    # D: 65.003 MHz, H: 48.365 kHz, V: 60.006 Hz\n"
         "    DotClock 65.004\n    HTimings 1024 1048 1184 1344\n"
         "    VTimings 768 771 777 806\n    Flags    \"-HSync\" \"-VSync\"\nEndMode\n",
         {"1024x768 1024x768 24/136/160 3/6/29 -- 65003"}},
        {"edid-decode -X output pasted whole",
         TestData("two-detailed-decoded.txt"),
         {"1024x768_60.00 1024x768 24/136/160 3/6/29 -- 65000",
          "1600x1200_60.00 1600x1200 64/192/304 1/3/46 ++ 162000"}},
    };
    for (const Case& c : cases) {
        const auto result = ParseTimingInput(c.input);
        std::vector<std::string> got;
        for (const auto& t : result.timings) got.push_back(Brief(t));
        // A rejected input leaves its timings short of the expected list, so the parser's own
        // message is printed with the mismatch.
        EXPECT_EQ(got, c.timings) << c.what << ": " << result.error.message;
    }
}

// The example's fb.modes entry comes back as the same TIMING.INI section as its modeline.
TEST(TimingImport, FbModeOutputRoundTripsExactly) {
    ExampleMachine machine;
    const auto fbmode = RunVidsyn(machine.Option() + "timing 800,600,16 --fbmode");
    const auto modeline = RunVidsyn(machine.Option() + "timing 800,600,16 --modeline");
    ASSERT_EQ(fbmode.status, 0) << fbmode.err;
    // The name fixes size and depth for both imports, so differing labels in the two inputs cannot
    // change the section heading.
    const auto from_fbmode = RunVidsyn("timing import --name 800,600,16", fbmode.out);
    const auto from_modeline = RunVidsyn("timing import --name 800,600,16", modeline.out);
    ASSERT_EQ(from_fbmode.status, 0) << from_fbmode.err;
    EXPECT_EQ(from_fbmode.out, from_modeline.out);
    // 40 MHz is exactly 25000 picoseconds per pixel, so the period in fb.modes loses nothing; many
    // other clocks would come back rounded.
    EXPECT_NE(from_fbmode.out.find("MHz=40.000\n"), std::string::npos) << from_fbmode.out;
}

TEST(TimingImport, SeveralTimingsGiveSeveralSectionsOrNamePicksOne) {
    const std::string decoded = TestData("two-detailed-decoded.txt");
    const auto all = RunVidsyn("timing import", decoded);
    ASSERT_EQ(all.status, 0) << all.err;
    // Without a name the heading takes depth 8. The comment above it quotes the label and the
    // input line, so adding or removing lines early in the data file shifts the 46 and 48 expected
    // here.
    EXPECT_NE(all.out.find("; \"1024x768_60.00\" of line 46 (1024 x 768)\n[1024,768,8]\n"),
              std::string::npos)
        << all.out;
    // The two leading newlines require an empty line between the sections.
    EXPECT_NE(all.out.find("\n\n; \"1600x1200_60.00\" of line 48 (1600 x 1200)\n[1600,1200,8]\n"),
              std::string::npos)
        << all.out;

    // Width and height select the timing, while the third number only goes into the heading: the
    // same timing that came out as 1600,1200,8 is now written with 16.
    const auto picked = RunVidsyn("timing import --name 1600,1200,16", decoded);
    ASSERT_EQ(picked.status, 0) << picked.err;
    EXPECT_EQ(picked.out.substr(0, picked.out.find('\n')), "[1600,1200,16]");
    EXPECT_EQ(picked.out.find("1024"), std::string::npos) << picked.out;

    // Same size, different rates: 25175 kHz / (800 x 525) is about 59.94 Hz, and 31500 kHz / (840
    // x 500) is 75 Hz. Size alone therefore cannot choose between them.
    const std::string two_of_a_size =
        "a 25.175 640 656 752 800 480 490 492 525 -hsync -vsync\n"
        "b 31.5 640 656 720 840 480 481 484 500 -hsync -vsync\n";
    const auto ambiguous = RunVidsyn("timing import --name 640,480,8", two_of_a_size);
    EXPECT_EQ(ambiguous.status, 2);
    EXPECT_NE(ambiguous.err.find("more than one timing is 640 x 480"), std::string::npos)
        << ambiguous.err;
    // Importing everything still succeeds here, and the clash of section names is reported on
    // standard error only.
    const auto both = RunVidsyn("timing import", two_of_a_size);
    EXPECT_EQ(both.status, 0);
    EXPECT_NE(both.err.find("more than one timing is named 640,480,8"), std::string::npos)
        << both.err;
    const auto none = RunVidsyn("timing import --name 800,600,8", two_of_a_size);
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("no timing of the input is 800 x 600"), std::string::npos) << none.err;
}

TEST(TimingImport, AnInterlacedEntryAmongOthersIsLeftOutAndSaidSo) {
    const std::string entries =
        "mode \"i\"\n  geometry 640 480 640 480 8\n  timings 39722 48 16 33 10 96 2\n"
        "  laced true\nendmode\n"
        "mode \"p\"\n  geometry 640 480 640 480 8\n  timings 39722 48 16 33 10 96 2\nendmode\n";
    const auto run = RunVidsyn("timing import", entries);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("line 4, column 3: \"laced true\": only progressive modes with one "
                           "scan per line are read; left out"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "[640,480,8]");
    const auto alone = RunVidsyn("timing import", entries.substr(0, entries.find("mode \"p\"")));
    EXPECT_EQ(alone.status, 1) << alone.err;
}

}  // namespace
