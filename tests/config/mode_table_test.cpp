// Building the mode table from the monitor's section of MONITOR.INI and the card file's
// "RESOLUTIONS", on small machine folders.
#include "vidsyn/config/mode_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/machine_folder.h"
#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/records/display_profile.h"

namespace {

using namespace vidsyn;
using namespace vidsyn::config;
using vidsyn_test::MachineLibrary;
using vidsyn_test::ProfileMachine;

// Runs BuildModeTable on profile files that the tests write and compares the rows, the row count
// and the return value it leaves. The fixture stores a card file with a fixed set of offered
// modes. Build adds a monitor section, creates a new library state, fills in the names and limits,
// and hands the outcome to Rows. Tests that need another section layout, or a second build on the
// same profile, call BuildModeTable themselves. The last test needs no machine folder and parses
// mode names directly.
const char kResolutions[] =
    "[RESOLUTIONS]\n640,480,8=1\n640*480*8=1\n800,600,8=1\n1024,768,16=1\n1280,1024,8=1\n"
    "640,480,16=1.0\n800,600,16=2\n";

class ModeTableTest : public ::testing::Test {
  protected:
    ModeTableTest() { folder.WriteProfile("card021A.ini", kResolutions); }

    // Builds the table of monitor "Mon" whose section lists lines; returns the row names.
    std::vector<std::string> Build(const std::string& lines, std::int16_t* result = nullptr,
                                   std::uint16_t max_width = 2048,
                                   std::uint16_t max_height = 2048) {
        folder.WriteProfile("MONITOR.INI", "[Mon]\n" + lines);
        // A new library state brings a new profile, so rows, limits and freq_state from an earlier
        // Build do not carry over.
        machine = std::make_unique<MachineLibrary>(folder);
        DisplayProfile& p = profile();
        profile::CopyText(p.monitor_name, "Mon", kMonitorNameSize);
        profile::CopyText(p.card_file, "card021A.ini", kCardFileSize);
        p.max_width = max_width;
        p.max_height = max_height;
        const std::int16_t built = BuildModeTable(*machine->lib, p);
        if (result) *result = built;
        return Rows();
    }
    // The names of the rows up to the end row, checked against mode_count.
    std::vector<std::string> Rows() {
        std::vector<std::string> names;
        // Width 0 marks the end row. The bound includes index kMaxModes because a full table has
        // its end row there.
        for (int i = 0; i <= kMaxModes && profile().modes[i].width != 0; ++i)
            names.push_back(profile().modes[i].name);
        EXPECT_EQ(names.size(), profile().mode_count);
        return names;
    }
    // Valid only once machine is set, either by Build or by the test itself.
    DisplayProfile& profile() { return machine->monitor(); }

    ProfileMachine folder;
    std::unique_ptr<MachineLibrary> machine;
};

using Names = std::vector<std::string>;

// A line is dropped as a repeat only when it names the same mode as the row just before it, so
// 640x480x8 may return after 800x600x8. A row keeps the spelling of its own line, as "640*480*8"
// shows. Surrounding quotes are stripped, and a line without "=" still counts. Leaving lines out
// does not change the result, which stays 0.
TEST_F(ModeTableTest, RepeatAndOfferRules) {
    const struct {
        const char* lines;
        Names rows;
    } cases[] = {
        {"640,480,8=0,0,0,0\n640,480,8=0,0,0,0\n", {"640,480,8"}},
        {"640,480,8=0\n800,600,8=0\n640,480,8=0\n", {"640,480,8", "800,600,8", "640,480,8"}},
        // The same mode under another spelling is still a direct repeat.
        {"640,480,8=0\n640*480*8=0\n800,600,8=0\n", {"640,480,8", "800,600,8"}},
        {"640*480*8=0\n", {"640*480*8"}},
        // Offered only by the value 1: not by 1.0, 2, or a missing key.
        {"640,480,16=0\n800,600,16=0\n1152,864,8=0\n800,600,8=0\n", {"800,600,8"}},
        // Blank and comment lines between mode lines are ignored.
        {"640,480,8=0\n\n; note\n# note\n800,600,8=0\n", {"640,480,8", "800,600,8"}},
        // Keys that are not modes are simply not offered.
        {"monitor_id=1\nmaxKHz=64\n640,480,8\n", {"640,480,8"}},
        {"  '800,600,8'=0\n", {"800,600,8"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        std::int16_t result = -1;
        EXPECT_EQ(Build(c.lines, &result), c.rows);
        EXPECT_EQ(result, 0);
    }
}

// Both limits are inclusive and each is tested on its own: 1024x768 passes at exactly 1024 by 768,
// 1280x1024 fails at 1280 by 768 through its height alone, and a width limit of 1023 drops
// 1024x768 although its height fits.
TEST_F(ModeTableTest, ModesBeyondTheMonitorsLimitsAreLeftOut) {
    const std::string lines = "640,480,8=0\n1024,768,16=0\n1280,1024,8=0\n";
    EXPECT_EQ(Build(lines, nullptr, 1024, 768), (Names{"640,480,8", "1024,768,16"}));
    EXPECT_EQ(Build(lines, nullptr, 1280, 768), (Names{"640,480,8", "1024,768,16"}));
    EXPECT_EQ(Build(lines, nullptr, 1023, 1024), (Names{"640,480,8"}));
    const ModeEntry& row = profile().modes[0];
    EXPECT_EQ(row.width, 640);
    EXPECT_EQ(row.height, 480);
    EXPECT_EQ(row.bpp, 8);
}

// The [MONITOR] entry sends Mon to the section "Shared list", so Mon's own 640x480 line must not
// appear. The redirection applies to the lookup only and leaves monitor_name as it was.
TEST_F(ModeTableTest, AliasSharesAnotherMonitorsModes) {
    folder.WriteProfile("MONITOR.INI",
                        "[MONITOR]\nMon=Shared list\n[Shared list]\n800,600,8=0\n[Mon]\n"
                        "640,480,8=0\n");
    machine = std::make_unique<MachineLibrary>(folder);
    profile::CopyText(profile().monitor_name, "Mon", kMonitorNameSize);
    profile::CopyText(profile().card_file, "card021A.ini", kCardFileSize);
    profile().max_width = profile().max_height = 2048;
    EXPECT_EQ(BuildModeTable(*machine->lib, profile()), 0);
    EXPECT_EQ(Rows(), (Names{"800,600,8"}));
    EXPECT_STREQ(profile().monitor_name, "Mon");
}

// The result is 1 when the section supplies no lines at all, whether it is empty, holds only a
// comment or does not exist.
TEST_F(ModeTableTest, EmptyOrMissingSectionGivesAnEmptyTable) {
    for (const char* lines : {"", "; only a comment\n"}) {
        SCOPED_TRACE(lines);
        std::int16_t result = 0;
        EXPECT_EQ(Build(lines, &result), Names{});
        EXPECT_EQ(result, 1);
    }
    // A monitor without a section, after a build that filled the table.
    Build("640,480,8=0\n800,600,8=0\n");
    // The profile still holds two rows here, so this also shows that a failed build clears them.
    profile::CopyText(profile().monitor_name, "Missing", kMonitorNameSize);
    EXPECT_EQ(BuildModeTable(*machine->lib, profile()), 1);
    EXPECT_EQ(Rows(), Names{});
}

// The section has lines but the limits reject them all, so the result is 0, unlike the 1 for an
// empty section. Both the count and the first row must be reset, since the earlier build left two
// rows.
TEST_F(ModeTableTest, RebuildWhereEveryModeIsLeftOutShowsNoOldRows) {
    Build("640,480,8=0\n800,600,8=0\n");
    DisplayProfile& p = profile();
    p.max_width = 320;
    p.max_height = 200;
    EXPECT_EQ(BuildModeTable(*machine->lib, p), 0);
    EXPECT_EQ(p.mode_count, 0);
    EXPECT_EQ(p.modes[0].width, 0);
}

TEST_F(ModeTableTest, MoreThanFiftyModesKeepsTheFirstFiftyWithoutFrequencies) {
    std::string resolutions = "[RESOLUTIONS]\n", lines;
    for (int i = 0; i < 52; ++i) {
        // Widths run from 640 to 691, so each name is distinct and within the limit of 2048. Row
        // 49, the last one kept, is therefore 689 wide.
        const std::string name = std::to_string(640 + i) + ",480,8";
        resolutions += name + "=1\n";
        lines += name + "=0,0,0,0\n";
    }
    folder.WriteProfile("card021A.ini", resolutions);
    // Row 0 gets a usable timing and freq_state asks for frequencies, so a zero h_freq can only
    // mean that the pass was skipped.
    folder.WriteProfile("TIMING.INI", "[640,480,8]\nH_TOTAL=800\nV_TOTAL=525\nMHz=25.2\n");
    folder.WriteProfile("MONITOR.INI", "[Mon]\n" + lines);
    machine = std::make_unique<MachineLibrary>(folder);
    DisplayProfile& p = profile();
    profile::CopyText(p.monitor_name, "Mon", kMonitorNameSize);
    profile::CopyText(p.card_file, "card021A.ini", kCardFileSize);
    p.max_width = p.max_height = 2048;
    p.freq_state = kFrequenciesComputed;
    EXPECT_EQ(BuildModeTable(*machine->lib, p), 1);
    EXPECT_EQ(p.mode_count, 50);
    EXPECT_STREQ(p.modes[49].name, "689,480,8");
    EXPECT_EQ(p.modes[50].width, 0);
    EXPECT_EQ(p.modes[0].h_freq, 0);  // the frequency pass did not run
}

TEST_F(ModeTableTest, FrequencyPassFillsEveryRow) {
    folder.WriteProfile("TIMING.INI",
                        "[640,480,8]\nH_TOTAL=800\nV_TOTAL=525\nMHz=25.200\n"
                        "[800,600,8]\nH_TOTAL=1056\nV_TOTAL=628\nMHz=40.000\n");
    const std::string lines = "640,480,8=0\n800,600,8=0\n1024,768,16=0\n";
    Build(lines);
    EXPECT_EQ(profile().modes[0].h_freq, 0);  // not computed while freq_state is 0
    // Set on the existing profile and followed by a direct call, because Build would start again
    // with freq_state 0.
    profile().freq_state = kFrequenciesComputed;
    profile().cur_mode = 0;
    EXPECT_EQ(BuildModeTable(*machine->lib, profile()), 0);
    const ModeEntry* rows = profile().modes;
    // h_freq counts units of 100 Hz and v_freq tenths of a hertz: 25,200,000 / 800 = 31,500 Hz
    // gives 315, and 31,500 / 525 = 60 Hz gives 600.
    EXPECT_EQ(rows[0].h_freq, 315);  // 31.5 kHz
    EXPECT_EQ(rows[0].v_freq, 600);  // 60.0 Hz
    // Fractions are cut off, not rounded: 40,000,000 / 1056 is 37,878 Hz and gives 378, and 37,878
    // / 628 = 60.3 Hz gives 603.
    EXPECT_EQ(rows[1].h_freq, 378);  // 37,878 Hz
    EXPECT_EQ(rows[1].v_freq, 603);
    EXPECT_EQ(rows[2].h_freq, 0);  // no timing
    EXPECT_EQ(rows[2].v_freq, 0);
    EXPECT_EQ(profile().cur_mode, 2);  // left at the last row
}

// Anything after the third number is ignored, so a whole profile line such as "640=480,8=1,2"
// parses like the bare name.
TEST(ParseModeName, SeparatorsAreInterchangeable) {
    LibraryState lib;
    for (const char* name : {"640,480,8", "640*480*8", "640, 480 @8", "640=480,8=1,2"}) {
        SCOPED_TRACE(name);
        std::uint16_t w = 0, h = 0, bpp = 0;
        ParseModeName(lib, name, w, h, bpp);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
        EXPECT_EQ(bpp, 8);
    }
}

}  // namespace
