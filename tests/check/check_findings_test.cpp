// "vidsyn check" on the example machine with one mistake planted at a time: each mistake is
// reported exactly once, at the file and line that hold it, and the clean example gives no
// finding at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/example_machine.h"
#include "tests/support/tool_run.h"

namespace {

using vidsyn_test::ExampleMachine;
using vidsyn_test::RunVidsyn;

// The findings of "check" (with the table and its mode sets unless findings_only).
nlohmann::json CheckJson(const ExampleMachine& machine, int* status, bool findings_only = true) {
    // RunVidsyn gives back the exit status and both output streams; the status goes to the caller
    // through the pointer, apart from the JSON.
    const auto run =
        RunVidsyn(machine.Option() + "check --json" + (findings_only ? " --findings-only" : ""));
    *status = run.status;
    // With exceptions turned off, bad output yields a discarded value, and the expectation can
    // then print what the tool wrote. An ASSERT is not possible here, since it needs a function
    // that returns void.
    auto json = nlohmann::json::parse(run.out, nullptr, false);
    EXPECT_FALSE(json.is_discarded()) << run.out << run.err;
    return json;
}

// The 1-based line of a text's first occurrence of marker.
int LineOf(const std::string& text, const std::string& marker) {
    const std::size_t at = text.find(marker);
    if (at == std::string::npos) return -1;
    // The line is one more than the number of line feeds before the marker, so a marker on the
    // first line gives 1. A missing marker gives -1, which matches no real line.
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
}

TEST(Check, CleanExampleHasNoFindingsAndLightsTheScreenInEveryMode) {
    // Both ways of setting up the example must give the same clean result.
    for (bool installed_by_file : {false, true}) {
        ExampleMachine machine(installed_by_file);
        int status = -1;
        // Passing false asks for the modes table too, which the checks below read.
        const auto json = CheckJson(machine, &status, false);
        EXPECT_EQ(status, 0) << installed_by_file;
        EXPECT_EQ(json["findings"].size(), 0u) << json["findings"].dump(2);
        // Twelve modes of the 17 inch monitor, six of the PAL TV.
        ASSERT_EQ(json["modes"].size(), 18u) << installed_by_file;
        for (const auto& row : json["modes"]) {
            EXPECT_TRUE(row["screen_on"]) << row.dump();
            EXPECT_EQ(row["limit_code"], 0) << row.dump();
        }
        const auto& first = json["modes"][0];
        EXPECT_EQ(first["mode"], "640,480,8");
        EXPECT_EQ(first["timing_clock_mhz"], 25.175);
        // 14.31818 MHz x (0x7D + 2) / ((0x07 + 2) x 2^3)
        EXPECT_NEAR(first["card_clock_mhz"].get<double>(), 25.2557, 0.0001);
        // The monitor's twelve rows take indexes 0 to 11, so 12 is the first TV row.
        EXPECT_EQ(json["modes"][12]["profile"], "TV");
    }
}

// One table row: the edit to make and the single finding it must cause. Members with defaults
// stand last, so a row can end after message_part when the finding is expected where the
// replacement starts.
struct Planted {
    const char* what;
    const char* file;     // the profile file edited
    const char* find;     // the text replaced: its first occurrence after `after`
    const char* replace;  // what it becomes
    const char* severity;
    const char* message_part;
    const char* after = "";
    // Where the finding is expected: the line of marker inside the replacement (its start
    // when empty), or, with at_file, the line of at_marker's first occurrence in that file.
    const char* marker = "";
    // Set when the finding belongs to another line than the edited one. Changing H_BP, for
    // instance, is reported at the H_TOTAL line, and a missing timing section at the line of the
    // card file that lists the mode.
    const char* at_file = nullptr;
    const char* at_marker = "";
};

// Plants one mistake; returns the line the finding is expected on.
int Plant(const ExampleMachine& machine, const Planted& p) {
    std::string text = machine.ReadProfile(p.file);
    // An empty `after` is found at 0, so the search covers the whole file. If `after` is missing,
    // the inner search gives npos, the outer one then finds nothing, and the check below reports
    // the row.
    const std::size_t at = text.find(p.find, text.find(p.after));
    EXPECT_NE(at, std::string::npos) << p.what;
    // EXPECT does not leave the function, and replacing at npos would throw.
    if (at == std::string::npos) return -1;
    text.replace(at, std::string(p.find).size(), p.replace);
    machine.WriteProfile(p.file, text);
    // The file is read again after the write, so lines that the edit added or removed are counted.
    if (p.at_file) return LineOf(machine.ReadProfile(p.at_file), p.at_marker);
    const std::size_t marker = std::string(p.replace).find(p.marker);
    // Cuts the text just before the marker and appends "#", whose line is then the marker's line.
    // This needs a text without any "#" before that point. For the duplicated key the marker
    // "pll=75" stands on the second line of the replacement, so the result is one more than the
    // line where the edit starts.
    return LineOf(text.substr(0, at + marker) + "#", "#");
}

TEST(Check, EachPlantedMistakeIsReportedOnceAtItsLine) {
    const Planted cases[] = {
        // Reader traps.
        {"blank before =", "TIMING.INI", "H_TOTAL=1056", "H_TOTAL =1056", "error",
         "a blank stands between the key H_TOTAL and its \"=\""},
        {"blank before = in a mode line", "MONITOR.INI", "800,600,16=0,0,0,0",
         "800,600,16 =0,0,0,0", "error", "the mode's name becomes \"800,600,16 \"",
         "[Example 17 inch monitor]"},
        {"[ in a comment", "TIMING.INI", "V_SYNC_POL=0\r\n", "; [todo] check\r\nV_SYNC_POL=0\r\n",
         "error", "ends section [800,600,16] for the library", "[800,600,16]"},
        {"[ in a value", "card021A.ini", "tv_monitor_pal=PAL TV", "tv_monitor_pal=PAL TV [new]",
         "error", "the value of tv_monitor_pal reads as \"PAL TV \""},
        {"[ in a last comment", "card021A.ini", "1280,1024,24=1\r\n",
         "1280,1024,24=1\r\n; see [MODES]\r\n", "note", "nothing is lost now", "", "; see"},
        {"duplicated section", "TIMING.INI", "[800,600,24]",
         "[640,480,8]\nH_TOTAL=832\n\n[800,600,24]", "error",
         "section [640,480,8] is given again here", "[800,600,16]"},
        {"duplicated key", "card021A.ini", "pll=65.000,0x74,0x2B,0x00,0x00\r\n",
         "pll=65.000,0x74,0x2B,0x00,0x00\r\npll=75.000,0x61,0x29,0x00,0x00\r\n", "error",
         "pll is given again here", "[1024,768,16]", "pll=75"},
        {"quotes inside a value", "card021A.ini", "tv_monitor_ntsc=NTSC TV",
         "tv_monitor_ntsc=NTSC \"TV\"", "warning", "reads as \"NTSC TV\""},
        {"quotes around a value", "card021A.ini", "tv_monitor_ntsc=NTSC TV",
         "tv_monitor_ntsc='NTSC TV'", "note", "leaves the quotes around the value"},
        {"value too long", "card021A.ini", "processor=988",
         "processor=988 ; the graphics processor of the card, as its maker numbers it", "error",
         "reads it into 40 bytes"},
        {"monitor_id too long", "MONITOR.INI", "monitor_id=1", "monitor_id=12345", "error",
         "reads it into 5 bytes", "[Example 17 inch monitor]"},
        // Consistency.
        {"totals disagree", "TIMING.INI", "H_BP=160", "H_BP=152", "error",
         "H_DISP + H_FP + H_SYNC + H_BP = 1024 + 24 + 136 + 152 = 1336, but H_TOTAL is 1344", "",
         "", "TIMING.INI", "H_TOTAL=1344"},
        {"vertical totals disagree", "TIMING.INI", "V_BP=23", "V_BP=25", "error",
         "V_DISP + V_FP + V_SYNC + V_BP", "", "", "TIMING.INI", "V_TOTAL=628"},
        {"Hz far off", "TIMING.INI", "Hz=60.317", "Hz=72.188", "error", "more than 10 % apart"},
        {"Hz a little off", "TIMING.INI", "Hz=60.317", "Hz=62.0", "warning",
         "Hz=62.000, but the timing gives 60.32 Hz"},
        {"missing timing key", "TIMING.INI", "MHz=65.000\r\n", "", "error", "lacks MHz",
         "[1024,768,24]", "", "TIMING.INI", "[1024,768,24]"},
        {"unknown timing key", "TIMING.INI", "DISP_SKEW=0", "DISP_SKW=0", "warning",
         "has no key \"DISP_SKW\""},
        {"no timing section", "TIMING.INI", "[1280,1024,24]", "[1280,1024,32]", "error",
         "TIMING.INI has no section [1280,1024,24]", "", "", "card021A.ini", "1280,1024,24=1"},
        {"no card section", "card021A.ini", "[800,600,16]\r\npll", "[800,600,15]\r\npll", "error",
         "the card file has no section [800,600,16]", "", "", "card021A.ini", "800,600,16=1"},
        {"empty card section", "card021A.ini", "[800,600,16]\r\npll=40.000,0x79,0x49,0x00,0x00\r\n",
         "[800,600,16]\r\n", "error", "section [800,600,16] of mode 800,600,16 is empty"},
        {"empty timing section", "TIMING.INI", "[640,480,8]\r\n", "[640,480,8]\r\n[unused]\r\n",
         "error", "section [640,480,8] of mode 640,480,8 is empty"},
        {"no pll", "card021A.ini", "pll=40.000,0x79,0x49,0x00,0x00\r\n", "0x54=0x70\r\n", "error",
         "has no \"pll\" key", "[800,600,8]", "", "card021A.ini", "[800,600,8]"},
        {"scaled mode on an unscaled clock", "card021A.ini",
         "[800,600,16]\r\npll=40.000,0x79,0x49,0x00,0x00\r\n",
         "[800,600,16]\r\npll=40.000,0x79,0x49,0x00,0x00\r\nH_MUL=2\r\n", "error",
         "program 40.026 MHz on the card's clock synthesizer, -49.97 % from the 80.000 MHz that "
         "the mode needs (TIMING.INI's 40.000 MHz x H_MUL/H_DIV 2/1): the monitor gets 18.95 kHz "
         "instead of 37.88 kHz",
         "", "pll"},
        {"zero divisor, run as 1", "card021A.ini",
         "[800,600,16]\r\npll=40.000,0x79,0x49,0x00,0x00\r\n",
         "[800,600,16]\r\npll=40.000,0x79,0x49,0x00,0x00\r\nH_MUL=2\r\nH_DIV=0\r\n", "error",
         "the 80.000 MHz that the mode needs (TIMING.INI's 40.000 MHz x H_MUL/H_DIV 2/0, a "
         "divisor of 0 counting as 1): the monitor gets 18.95 kHz",
         "", "pll"},
        {"short pll", "card021A.ini", "pll=40.000,0x79,0x49,0x00,0x00", "pll=40.000,0x79,0x49",
         "warning", "pll gives 3 of its 5 numbers", "[800,600,24]"},
        {"RESOLUTIONS 1.0", "card021A.ini", "640,480,24=1", "640,480,24=1.0", "warning",
         "reads as 1000"},
        {"version written 1", "TIMING.INI", "ver=1.0", "ver=1", "error",
         "reads as format version 0.001"},
        {"unknown clock synthesizer", "card021A.ini", "pll=988", "pll=989", "error",
         "pll=989 is not a clock synthesizer the library can program (it knows 325 and 988)"},
        {"alias to nowhere", "MONITOR.INI", "=Example 17 inch monitor\r",
         "=Example 19 inch monitor\r", "error", "points to section [Example 19 inch monitor]"},
        {"mode above the monitor's limit", "MONITOR.INI", "640,480,8=0,0,0,0",
         "1280,1024,8=0,0,0,0", "error", "runs at 63.98 kHz, above this monitor's maxKHz=58",
         "[58kHz multi frequency monitor]"},
        {"adjustment beyond the limit", "MONITOR.INI", "800,600,8=0,0,0,0", "800,600,8=60,0,0,0",
         "warning", "the adjustment of mode 800,600,8 takes it to 40.16 kHz",
         "[38kHz multi frequency monitor]"},
        {"TV monitor without section", "card021A.ini", "tv_monitor_pal=PAL TV",
         "tv_monitor_pal=SECAM TV", "error", "names the monitor \"SECAM TV\""},
    };
    for (const Planted& p : cases) {
        ExampleMachine machine;
        const int line = Plant(machine, p);
        int status = -1;
        const auto json = CheckJson(machine, &status);
        const auto& findings = json["findings"];
        EXPECT_EQ(findings.size(), 1u) << p.what << ":\n" << findings.dump(2);
        if (findings.size() != 1) continue;
        const auto& f = findings[0];
        EXPECT_EQ(f["file"], p.at_file ? p.at_file : p.file) << p.what;
        EXPECT_EQ(f["line"], line) << p.what;
        EXPECT_EQ(f["severity"], p.severity) << p.what;
        EXPECT_NE(f["message"].get<std::string>().find(p.message_part), std::string::npos)
            << p.what << ": " << f["message"];
        EXPECT_EQ(status, std::string(p.severity) == "error" ? 1 : 0) << p.what;
    }
}

// A mode whose CRT controller counts 3 clocks a pixel (H_MUL=3) needs 3 times the pixel
// clock: the check measures the card's clock against that, as the report of a mode set does,
// so a right clock gives no finding and the summary shows the scale.
TEST(Check, ScaledModeIsCheckedAgainstTheScaledClock) {
    ExampleMachine machine;
    std::string card = machine.ReadProfile("card021A.ini");
    // The header is part of the searched text because other sections hold the same pll line, and
    // the pll line is part of it because both must be replaced together.
    const std::string section = "[800,600,24]\r\npll=40.000,0x79,0x49,0x00,0x00\r\n";
    const std::size_t at = card.find(section);
    ASSERT_NE(at, std::string::npos);
    // 14.31818 MHz x (0x28 + 2) / (0x03 + 2) = 120.273 MHz, 0.23 % above 3 x 40 MHz.
    card.replace(at, section.size(),
                 "[800,600,24]\r\npll=120.000,0x28,0x03,0x00,0x00\r\nH_MUL=3\r\n");
    // The clock and H_MUL change together. H_MUL alone would leave a 40 MHz clock where 120 MHz is
    // needed, the kind of mistake planted in the table above.
    machine.WriteProfile("card021A.ini", card);
    int status = -1;
    const auto json = CheckJson(machine, &status, false);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(json["findings"].size(), 0u) << json["findings"].dump(2);
    // A second run without --json, because the scale is looked for in the text report.
    const auto run = RunVidsyn(machine.Option() + "check");
    // Reads as card clock, timing clock, scale and deviation: 40.000 x 3 = 120, and 120.273 lies
    // 0.23 % above that.
    EXPECT_NE(run.out.find("120.273 / 40.000 x 3/1 (+0.23 %)"), std::string::npos) << run.out;
}

// Findings come out by file and line, whatever order the checks found them in.
TEST(Check, FindingsAreSortedByFileAndLine) {
    ExampleMachine machine;
    std::string timing = machine.ReadProfile("TIMING.INI");
    // The counts are the lengths of the searched texts. Each edit stays within one line, so no
    // line number moves.
    timing.replace(timing.find("Hz=60.317"), 9, "Hz=72.188");          // a consistency finding
    timing.replace(timing.find("H_TOTAL=1344"), 12, "H_TOTAL =1344");  // a reader trap, later
    machine.WriteProfile("TIMING.INI", timing);
    std::string card = machine.ReadProfile("card021A.ini");
    // The third finding lies in a second file, so the order of the files is tested as well as that
    // of the lines.
    card.replace(card.find("tv_monitor_ntsc=NTSC TV"), 23, "tv_monitor_ntsc='NTSC TV'");
    machine.WriteProfile("card021A.ini", card);
    int status = -1;
    const auto json = CheckJson(machine, &status);
    ASSERT_EQ(json["findings"].size(), 3u) << json.dump(2);
    // Comparing neighbours is enough, as the order of the whole list follows from its pairs.
    for (std::size_t i = 1; i < json["findings"].size(); ++i) {
        const auto& a = json["findings"][i - 1];
        const auto& b = json["findings"][i];
        std::string fa = a["file"], fb = b["file"];
        // The names are compared in upper case. By plain bytes "TIMING.INI" would come before
        // "card021A.ini", since capitals sort first; in upper case the card file leads. Two
        // findings on the same line may stand in either order.
        std::transform(fa.begin(), fa.end(), fa.begin(), ::toupper);
        std::transform(fb.begin(), fb.end(), fb.begin(), ::toupper);
        EXPECT_TRUE(fa < fb || (fa == fb && a["line"] <= b["line"])) << json.dump(2);
    }
}

// A section longer than the 7165 bytes the reader sees of it is cut there: the finding names
// the line the cut falls in and the keys it loses.
TEST(Check, SectionLongerThanTheReaderSeesIsCutWhereItStops) {
    ExampleMachine machine;
    std::string card = machine.ReadProfile("card021A.ini");
    std::string notes;
    // Each line is 2 + 76 + 2 = 80 bytes, so a hundred make 8000, more than the 7165 the reader
    // sees. They hold no "[", which would end the section early and cause a different finding.
    for (int i = 0; i < 100; ++i) notes += "; " + std::string(76, '-') + "\r\n";
    // Inserted ahead of the two TV keys, so that these fall behind the cut.
    card.insert(card.find("tv_monitor_pal="), notes);
    machine.WriteProfile("card021A.ini", card);
    // The 6 is the length of "[CARD]": the 7165 bytes are counted from just after the closing
    // bracket.
    const std::size_t cut = card.find("[CARD]") + 6 + 7165;
    int status = -1;
    const auto json = CheckJson(machine, &status);
    ASSERT_EQ(json["findings"].size(), 1u) << json["findings"].dump(2);
    const auto& f = json["findings"][0];
    EXPECT_EQ(f["file"], "card021A.ini");
    // The same trick as in Plant: the text up to the cut plus "#" gives the line in which the cut
    // falls.
    EXPECT_EQ(f["line"], LineOf(card.substr(0, cut) + "#", "#"));
    EXPECT_NE(f["message"].get<std::string>().find("longer than the 7165 bytes"), std::string::npos)
        << f["message"];
    EXPECT_NE(f["message"].get<std::string>().find("(tv_monitor_pal, tv_monitor_ntsc)"),
              std::string::npos)
        << f["message"];
}

// A file of many blocks: the reader reads 7167 bytes at a time and searches each block up to
// its last line break, so a header can open a block. A section whose header opens the second
// block, a section given again two blocks after the first, and a trap in the last block are
// each reported at their lines, as the reader, searching from the file's start, reads them.
TEST(Check, SectionsInLaterBlocksAreReadAsFromTheStart) {
    ExampleMachine machine;
    std::string timing = machine.ReadProfile("TIMING.INI");
    while (timing.size() < 7100) timing += "; " + std::string(40, '-') + "\r\n";
    timing += "; " + std::string(7160 - timing.size(), '-') + "\r\n";  // ends at 7162
    ASSERT_EQ(timing.rfind('\n', 7166) + 1, timing.size());  // the next line opens block 2
    timing += "[F0]\r\nH_TOTAL =800\r\n";
    for (int i = 1; i < 800; ++i) timing += "[F" + std::to_string(i) + "]\r\nH_TOTAL=800\r\n";
    timing += "[640,480,8]\r\nH_TOTAL=832\r\n[F1]\r\nH_TOTAL=800\r\n";
    timing += "[F800]\r\nH_TOTAL=800\r\nHz=60\r\nHz=70\r\n";
    ASSERT_GT(timing.size(), 3u * 7167);
    machine.WriteProfile("TIMING.INI", timing);
    int status = -1;
    const auto json = CheckJson(machine, &status);
    const auto& findings = json["findings"];
    ASSERT_EQ(findings.size(), 4u) << findings.dump(2);
    const struct {
        int line;
        std::string message_part;
    } expected[] = {
        {LineOf(timing, "H_TOTAL =800"), "a blank stands between the key H_TOTAL"},
        {LineOf(timing, "[640,480,8]\r\nH_TOTAL=832"),
         "reads only the first one, at line " + std::to_string(LineOf(timing, "[640,480,8]"))},
        {LineOf(timing, "[F1]\r\nH_TOTAL=800\r\n[F800]"),
         "reads only the first one, at line " + std::to_string(LineOf(timing, "[F1]"))},
        {LineOf(timing, "Hz=70"), "Hz is given again here as \"70\""},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(findings[i]["line"], expected[i].line) << findings[i].dump();
        EXPECT_NE(findings[i]["message"].get<std::string>().find(expected[i].message_part),
                  std::string::npos)
            << findings[i].dump();
    }
}

// A NUL byte ends the text the reader sees of a section, as a "[" does, and two in a row also
// end the text in which it searches for headers: each finding names the NUL as the cause,
// where it stands, and what the library loses by it.
TEST(Check, NulBytesAreReportedAsWhatTheReaderMakesOfThem) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string find, replace;  // the first occurrence of find after [800,600,16]
        const char* severity;
        std::string message;
    };
    const Case cases[] = {
        {"NUL in a value", "H_TOTAL=1056\r\n", "H_TOTAL=1056\0 old\r\n"s, "error",
         "a NUL byte at column 13 ends the text the library reads of section [800,600,16]: the "
         "value of H_TOTAL reads as \"1056\", and the 15 entries below it are never read "
         "(H_DISP, H_FP, H_SYNC, ...)"},
        {"NUL after the last entry", "MHz=40.000\r\n\r\n", "MHz=40.000\r\n\0\r\n"s, "note",
         "a NUL byte at column 1 ends the text the library reads of section [800,600,16]: "
         "nothing is lost now, but an entry added below it would never be read"},
        {"two NULs", "MHz=40.000\r\n\r\n", "MHz=40.000\r\n; \0\0\r\n"s, "error",
         "two NUL bytes in a row at column 3 end the text the library reads of section "
         "[800,600,16], and the text it searches for section headers: it never finds the 7 "
         "sections after them ([800,600,24], [1024,768,8], [1024,768,16], ...); nothing of this "
         "section is lost"},
        {"two NULs before the first section", "", "; \0\0\r\n"s, "error",
         "two NUL bytes in a row at column 3 end the text the library searches for section "
         "headers: it never finds the 13 sections after them ([VERSION], [640,480,8], "
         "[640,480,16], ...)"},
    };
    for (const Case& c : cases) {
        ExampleMachine machine;
        std::string timing = machine.ReadProfile("TIMING.INI");
        const std::size_t at =
            c.find.empty() ? 0 : timing.find(c.find, timing.find("[800,600,16]"));
        ASSERT_NE(at, std::string::npos) << c.what;
        timing.replace(at, c.find.size(), c.replace);
        machine.WriteProfile("TIMING.INI", timing);
        int status = -1;
        const auto json = CheckJson(machine, &status);
        const auto& findings = json["findings"];
        ASSERT_EQ(findings.size(), 1u) << c.what << ":\n" << findings.dump(2);
        const std::size_t nul_line = c.replace.rfind('\n', c.replace.find('\0')) + 1;
        EXPECT_EQ(findings[0]["line"], LineOf(timing, c.replace.substr(nul_line))) << c.what;
        EXPECT_EQ(findings[0]["severity"], c.severity) << c.what;
        EXPECT_EQ(findings[0]["message"], c.message) << c.what;
    }
}

// The files' bytes reach the text output only as what a terminal shows as text: escape
// sequences in keys, values, section and mode names come out as \xHH, in the findings and in
// the table. The JSON output keeps them (JSON escapes control bytes itself) and stays JSON
// with a byte that is no UTF-8.
TEST(Check, EscapeBytesOfTheFilesNeverReachTheTerminal) {
    ExampleMachine machine;
    std::string monitors = machine.ReadProfile("MONITOR.INI");
    const std::string section = "[Example 17 inch monitor]\r\n";
    monitors.insert(monitors.find(section) + section.size(),
                    "X_\x1B]0;owned\x07 =1\r\n640,480,8\x1B(0=0,0,0,0\r\n");
    monitors += "\r\n[Monitor \xFF\x1B[5m]\r\nminKHz=31\r\n";
    machine.WriteProfile("MONITOR.INI", monitors);

    const auto text = RunVidsyn(machine.Option() + "check");
    EXPECT_EQ(text.status, 1) << text.out << text.err;
    for (const char c : text.out)
        ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << static_cast<int>(c) << "\n"
                                                          << text.out;
    for (const char* shown :
         {"key X_\\x1B]0;owned\\x07 and its", "[Monitor \\xFF\\x1B[5m]", "640,480,8\\x1B(0  "})
        EXPECT_NE(text.out.find(shown), std::string::npos) << shown << "\n" << text.out;

    int status = -1;
    const auto json = CheckJson(machine, &status, false);
    const std::string findings = json["findings"].dump();
    EXPECT_NE(findings.find("key X_\\u001b]0;owned\\u0007 and its"), std::string::npos) << findings;
    EXPECT_NE(findings.find("[Monitor \xEF\xBF\xBD\\u001b[5m]"), std::string::npos) << findings;
    EXPECT_NE(json["modes"].dump().find("640,480,8\\u001b(0"), std::string::npos);
}

TEST(Check, MachineWithoutAKnownCardHasNoCardFileToCheck) {
    ExampleMachine machine;
    // The card id stands in the machine's own configuration and not in a profile file, hence Read
    // and Write in place of ReadProfile and WriteProfile.
    std::string config = machine.Read("machine.ini");
    config.replace(config.find("id=0x021A"), 9, "id=0x0219");
    machine.Write("machine.ini", config);
    int status = -1;
    const auto json = CheckJson(machine, &status);
    EXPECT_EQ(status, 1);
    ASSERT_EQ(json["findings"].size(), 1u) << json["findings"].dump(2);
    // The file named is cardFFFF.ini and not one made from the id 0x0219.
    EXPECT_EQ(json["findings"][0]["file"], "cardFFFF.ini");
    // Lines count from 1, so 0 marks a finding that belongs to no line.
    EXPECT_EQ(json["findings"][0]["line"], 0);
}

}  // namespace

namespace {

// A stored adjustment changes a mode's totals: its row names the totals it is set with, so
// that they belong to the refresh beside them, and the base totals after them.
TEST(Check, AdjustedModeRowPairsItsOwnTotalsWithItsRefresh) {
    ExampleMachine machine;
    ASSERT_EQ(RunVidsyn(machine.Option() +
                        "set 640x480x8 + adjust begin + adjust set vsize 40 + adjust end --store")
                  .status,
              0);
    const auto run = RunVidsyn(machine.Option() + "check");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::size_t row = run.out.find("640,480,8 ");
    ASSERT_NE(row, std::string::npos) << run.out;
    const std::string line = run.out.substr(row, run.out.find('\n', row) - row);
    EXPECT_NE(line.find("640x480 of 800x543 (adjusted; base 800x525)  31.47  57.95"),
              std::string::npos)
        << line;
}

}  // namespace
