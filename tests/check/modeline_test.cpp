// The timing exchange: modelines and fb.modes entries from the example machine's TIMING.INI,
// "timing import" of modelines and detailed timings, and the round trip through both.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/example_machine.h"
#include "tests/support/tool_run.h"
#include "tool/exchange/timing_input.h"

namespace {

using vidsyn_test::ExampleMachine;
using vidsyn_test::RunVidsyn;

// The Modeline line of the tool's output (the comment line before it left out).
std::string ModelineOf(const std::string& out) {
    // Cuts from the first "Modeline" up to, but not including, the next newline. When no newline
    // follows, find gives npos and the huge length makes substr stop at the end of the text.
    const std::size_t at = out.find("Modeline");
    // The whole output goes into the marker, so a failed comparison shows what the tool printed;
    // the leading "<" keeps it from equalling an expected modeline.
    if (at == std::string::npos) return "<none in: " + out + ">";
    return out.substr(at, out.find('\n', at) - at);
}

// The expected strings are compared character by character, so the double blanks between clock,
// horizontal and vertical groups and the three decimals of the clock are part of the tested
// format.
TEST(TimingExchange, PublishedTimingsComeOutOfTheExampleAsTheirModelines) {
    ExampleMachine machine;
    struct Case {
        const char* mode;
        const char* modeline;
    };
    // After the clock in MHz come active size, sync start, sync end and total, first horizontal,
    // then vertical. For 640x480 the positions 640 656 752 800 mean a front porch of 16, a sync of
    // 96 and a back porch of 48.
    const Case cases[] = {
        {"640,480,8",
         "Modeline \"640x480\"  25.175  640 656 752 800  480 490 492 525  "
         "-hsync -vsync"},
        {"1024,768,16",
         "Modeline \"1024x768\"  65.000  1024 1048 1184 1344  768 771 777 806  "
         "-hsync -vsync"},
    };
    for (const Case& c : cases) {
        const auto run = RunVidsyn(machine.Option() + "timing " + c.mode + " --modeline");
        ASSERT_EQ(run.status, 0) << c.mode << ": " << run.err;
        EXPECT_EQ(ModelineOf(run.out), c.modeline) << c.mode;
    }
    // The comment line is derived from clock and totals: 25175 kHz / 800 = 31.47 kHz per line, and
    // 31468.75 Hz / 525 = 59.94 Hz per frame.
    const auto run = RunVidsyn(machine.Option() + "timing 640,480,8 --modeline");
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
              "# 640x480 59.94 Hz hsync: 31.47 kHz; pclk: 25.175 MHz");
}

// The pixel clock becomes a period, 1000000 / 40 MHz = 25000 ps. The margins follow with the back
// porch before the front porch: 88 and 40 horizontally, 23 and 1 vertically, then the sync lengths
// 128 and 4. The rates in the comment are 40000 / 1056 = 37.88 kHz and 37878.8 / 628 = 60.32 Hz.
TEST(TimingExchange, FbModeGivesPicosecondsPorchesAndSyncLevels) {
    ExampleMachine machine;
    const auto run = RunVidsyn(machine.Option() + "timing 800,600,16 --fbmode");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "mode \"800x600-60\"\n"
              "    # D: 40.000 MHz, H: 37.88 kHz, V: 60.32 Hz\n"
              "    geometry 800 600 800 600 16\n"
              "    timings 25000 88 40 23 1 128 4\n"
              "    hsync high\n"
              "    vsync high\n"
              "endmode\n");
}

// Each standard modeline goes through import into a TIMING.INI that holds nothing else, and
// comes back out of the library's reading unchanged.
TEST(TimingExchange, StandardModelinesRoundTripThroughImport) {
    // The machine's own timings play no part in the result, because TIMING.INI is replaced before
    // the first timing is read back.
    ExampleMachine machine;
    struct Case {
        const char* name;
        const char* modeline;
    };
    const Case cases[] = {
        {"640,480,8",
         "Modeline \"640x480\"  25.175  640 656 752 800  480 490 492 525  "
         "-hsync -vsync"},
        {"800,600,8",
         "Modeline \"800x600\"  40.000  800 840 968 1056  600 601 605 628  "
         "+hsync +vsync"},
        {"1024,768,8",
         "Modeline \"1024x768\"  65.000  1024 1048 1184 1344  768 771 777 806  "
         "-hsync -vsync"},
        {"1280,1024,8",
         "Modeline \"1280x1024\"  108.000  1280 1328 1440 1688  1024 1025 1028 "
         "1066  +hsync +vsync"},
    };
    // The sections printed by the imports are collected behind this heading, and the file is
    // written once when all of them are there.
    std::string timing_ini = "[VERSION]\r\nver=1.0\r\n";
    for (const Case& c : cases) {
        // A modeline carries no colour depth, so --name supplies the full section name under which
        // the second loop asks for the mode.
        const auto run =
            RunVidsyn(std::string("timing import --name ") + c.name, std::string(c.modeline));
        ASSERT_EQ(run.status, 0) << c.name << ": " << run.err;
        timing_ini += "\r\n" + run.out;
    }
    machine.WriteProfile("TIMING.INI", timing_ini);
    // Reading back starts only after all four sections are in the file, so each lookup must also
    // pick its own section from among the others.
    for (const Case& c : cases) {
        const auto run = RunVidsyn(machine.Option() + "timing " + c.name + " --modeline");
        ASSERT_EQ(run.status, 0) << c.name << ": " << run.err;
        EXPECT_EQ(ModelineOf(run.out), c.modeline) << c.name;
    }
}

// Positions turn into lengths: 664 - 640 = 24, 720 - 664 = 56 and 800 - 720 = 80, and vertically
// 3, 4 and 13. A polarity of 1 stands for "-" and 0 for "+". Without --name the section gets a
// depth of 8. Hz comes from clock and totals, 23750000 / (800 * 500) = 59.375.
TEST(TimingExchange, ImportWritesTheFilesKeysInTheirOrder) {
    // cvt's output pasted whole: the comment line is passed over, the name is not needed.
    const auto run = RunVidsyn("timing import",
                               "# 640x480 59.38 Hz (CVT 0.31M3) hsync: 29.69 kHz; pclk: 23.75 MHz\n"
                               "Modeline \"640x480_60.00\"   23.75  640 664 720 800  480 483 487 "
                               "500 -hsync +vsync\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "[640,480,8]\nH_TOTAL=800\nH_DISP=640\nH_FP=24\nH_SYNC=56\nH_BP=80\nH_SYNC_POL=1\n"
              "V_TOTAL=500\nV_DISP=480\nV_FP=3\nV_SYNC=4\nV_BP=13\nV_SYNC_POL=0\nDISP_SKEW=0\n"
              "HOR_SKEW=0\nHz=59.375\nMHz=23.750\n");
}

// Both inputs describe one timing: 1048 - 1024 = 24, 1184 - 1048 = 136 and 1344 - 1184 = 160, then
// 3, 6 and 29 vertically. The totals and the refresh rate are left out of the second input and
// have to be computed.
TEST(TimingExchange, DetailedTimingGivesTheSameSectionAsItsModeline) {
    const auto from_modeline =
        RunVidsyn("timing import --name 1024,768,16",
                  "Modeline \"x\" 65 1024 1048 1184 1344 768 771 777 806 -hsync -vsync\n");
    // The spelling is mixed on purpose of coverage: commas, lower-case keys, blanks around "=",
    // several lines, and a negative polarity given once as "-" and once as "1".
    const auto from_numbers = RunVidsyn("timing import --name 1024,768,16",
                                        "MHz=65.0 H_DISP=1024, H_FP=24, H_SYNC=136, H_BP=160\n"
                                        "v_disp = 768 V_FP=3 V_SYNC=6 V_BP=29\n"
                                        "H_SYNC_POL=- V_SYNC_POL=1\n");
    // Both runs must succeed before their outputs are compared, since two failures with empty
    // output would be equal too.
    ASSERT_EQ(from_modeline.status, 0) << from_modeline.err;
    ASSERT_EQ(from_numbers.status, 0) << from_numbers.err;
    EXPECT_EQ(from_numbers.out, from_modeline.out);
}

TEST(TimingExchange, BadInputSaysWhatIsWrongAndWhere) {
    struct Case {
        const char* input;
        int line, column;
        const char* message_part;
        // Set where the numbers can be read but the timing is refused, as with a sync that starts
        // at 656 and ends at 640, or parts that add up to 640 + 16 + 96 + 40 = 792 beside a stated
        // total of 800. It stays false for a misspelt number.
        bool timing_fault;
    };
    // In the fb.modes entries a position is rebuilt from margins: 640 plus a right margin of 16
    // puts the sync start at 656, so a sync length of 0 also ends at 656 and is refused. The
    // message then points at that 0, the sixth number of the timings line.
    const Case cases[] = {
        {"Modeline \"640x480\" 25.175 640 656 752 80O 480 490 492 525 -hsync -vsync", 1, 39,
         "\"80O\" is not a number", false},
        {"\n# from the manual\n25.175 640 656 752 800 480 490 492 525 -hsync", 3, 46,
         "no vertical sync polarity", false},
        {"25.175 640 656 752 800 480 490 492", 1, 35, "has 8 numbers", false},
        {"25.175 640 656 752 800 480 490 492 525 -hsync -vsync +csync", 1, 54,
         "\"+csync\" is not a flag", false},
        {"25.175 640 656 752 800 480 490 492 525 -hsync -vsync Interlace", 1, 54,
         "only progressive", true},
        {"25.175 640 656 640 800 480 490 492 525 -hsync -vsync", 1, 16,
         "horizontal sync ends at 640", true},
        {"25.175 640 656 752 700 480 490 492 525 -hsync -vsync", 1, 20,
         "horizontal total 700 is shorter", true},
        {"0 640 656 752 800 480 490 492 525 -hsync -vsync", 1, 1, "not a pixel clock", false},
        {"H_DISP=640 H_FP=16 H_SYNC=96 H_BP=48 V_DISP=480 V_FP=10 V_SYNC=2 V_BP=33 "
         "H_SYNC_POL=1 V_SYNC_POL=1",
         0, 0, "gives no MHz", false},
        {"MHz=25.175 H_TOTAL=800 H_DISP=640 H_FP=16 H_SYNC=96 H_BP=40\n"
         "V_DISP=480 V_FP=10 V_SYNC=2 V_BP=33 H_SYNC_POL=1 V_SYNC_POL=1",
         1, 12, "H_TOTAL=800, but H_DISP + H_FP + H_SYNC + H_BP = 792", true},
        {"MHz=25.175 H_DISP=640 H_FP=16 H_SYNC_DELAY=2", 1, 31, "not a key of a TIMING.INI", false},
        {"MHz=25.175 H_DISP=640 h_disp=640", 1, 23, "H_DISP is given twice", false},
        {"", 0, 0, "holds no modeline", false},
        // fb.modes entries, Mode sections and text without timings.
        {"Block 0, Base EDID:\n  Checksum: 0xbf\n", 1, 1,
         "not a modeline, fb.modes entry or detailed timing", false},
        {"mode \"640x480\"\n  geometry 640 480 640 480 8\n  timings 39722 48 16 33 10 96 2\n", 1, 1,
         "has no endmode", false},
        {"mode \"a\"\n  geometry 640 480\n  timings 39722 48 16 33 10 96 2\nendmode\n", 2, 3,
         "takes 5 numbers", false},
        {"mode \"a\"\n  timings 39722 48 16 33 10 96 2\nendmode\n", 1, 1, "gives no geometry",
         false},
        {"mode \"a\"\n  geometry 640 480 640 480 8\n  timings 0 48 16 33 10 96 2\nendmode\n", 3, 11,
         "pixel clock 0", false},
        {"mode \"a\"\n  geometry 640 480 640 480 8\n  timings 39722 48 16 33 10 96 2\n"
         "  vsync sideways\nendmode\n",
         4, 3, "takes high or low", false},
        {"mode \"a\"\n  geometry 640 480 640 480 8\n  timings 39722 48 16 33 10 96 2\n"
         "  zoom 2\nendmode\n",
         4, 3, "\"zoom\" is not a line", false},
        {"mode \"a\"\n  geometry 640 480 640 480 8\n  timings 39722 48 16 33 10 0 2\nendmode\n", 3,
         29, "horizontal sync ends at 656", true},
        {"mode \"a\"\n  geometry 640 480 640 480 8\n  timings 39722 48 16 33 10 96 2\n"
         "  laced true\nendmode\n",
         4, 3, "only progressive", true},
        {"Mode \"a\"\n DotClock 25.175\n HTimings 640 656 752 800\n VTimings 480 490 492 525\n"
         "EndMode\n",
         1, 1, "gives no Flags", false},
        {"Mode \"a\"\n DotClock Unknown\n HTimings 640 656 752 800\n VTimings 480 490 492 525\n"
         " Flags \"-HSync\" \"-VSync\"\nEndMode\n",
         2, 11, "\"Unknown\" is not a pixel clock", false},
        {"a 25.175 640 656 752 80O 480 490 492 525 -hsync -vsync", 1, 22, "\"80O\" is not a number",
         false},
    };
    for (const Case& c : cases) {
        const auto result = vidsyn_tool::ParseTimingInput(c.input);
        // A fault leaves the list of timings empty, so a caller gets no partial result next to the
        // error.
        ASSERT_TRUE(result.timings.empty()) << c.input;
        EXPECT_EQ(result.error.line, c.line) << c.input;
        EXPECT_EQ(result.error.column, c.column) << c.input;
        // Only a characteristic part of the message is fixed here; the rest of its wording may
        // change without touching the table.
        EXPECT_NE(result.error.message.find(c.message_part), std::string::npos)
            << c.input << "\n  said: " << result.error.message;
        EXPECT_EQ(result.error.timing_fault, c.timing_fault) << c.input;
    }
}

// The status separates the kinds of failure: 2 for text that cannot be read or a name that does
// not fit, 1 for a readable timing that is refused. The first two inputs have timing_fault false
// and true in the table of the test above.
TEST(TimingExchange, ImportExitCodesAndNameCheck) {
    struct Case {
        const char* arguments;
        const char* input;
        int status;
        const char* error_part;
    };
    const char* modeline = "25.175 640 656 752 800 480 490 492 525 -hsync -vsync";
    // A name must agree with the active size of the modeline, and a depth of 12 is refused even
    // though 640 x 480 agrees. The last case shows that "*" separates the parts as well as a
    // comma; its empty error_part is found in whatever the tool prints, so only the status counts
    // there.
    const Case cases[] = {
        {"timing import", "25.175 640 656 752 80O 480 490 492 525 -hsync -vsync", 2,
         "line 1, column 20: \"80O\" is not a number"},
        {"timing import", "25.175 640 656 752 700 480 490 492 525 -hsync -vsync", 1,
         "horizontal total 700"},
        {"timing import --name 800,600,8", modeline, 2, "does not describe a 640 x 480 mode"},
        {"timing import --name 640,480,12", modeline, 2, "does not describe"},
        {"timing import --name 640*480*16", modeline, 0, ""},
    };
    for (const Case& c : cases) {
        const auto run = RunVidsyn(c.arguments, c.input);
        EXPECT_EQ(run.status, c.status) << c.arguments << " < " << c.input << "\n" << run.err;
        EXPECT_NE(run.err.find(c.error_part), std::string::npos) << run.err;
    }
}

TEST(TimingExchange, ModeWithoutPixelClockHasNoModeline) {
    ExampleMachine machine;
    std::string timing = machine.ReadProfile("TIMING.INI");
    // The search for the clock starts at this heading, because an earlier section may hold the
    // same MHz line.
    const std::size_t section = timing.find("[800,600,8]");
    // Turns the key into an INI comment of the same ten characters. If heading or key were not
    // found, replace would throw std::out_of_range instead of letting the test go on with an
    // unchanged file.
    timing.replace(timing.find("MHz=40.000", section), 10, "; no clock");
    machine.WriteProfile("TIMING.INI", timing);
    const auto run = RunVidsyn(machine.Option() + "timing 800,600,8 --modeline");
    // The mode itself still exists, so this is a failure with status 1 that names the mode and the
    // key it lacks.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("mode 800,600,8: TIMING.INI gives no MHz"), std::string::npos)
        << run.err;
}

}  // namespace
