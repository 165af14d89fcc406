// Card identification on small machine folders: naming the card file on both configuration
// paths, the format-version check, the card data and the TV monitor name.
#include "vidsyn/config/card_identification.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/machine_folder.h"
#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/records/display_profile.h"

namespace {

using namespace vidsyn;
using namespace vidsyn::config;
using vidsyn_test::MachineLibrary;
using vidsyn_test::ProfileMachine;

// Tests card identification step by step on small machine folders: finding the card file's name,
// checking the format version of the profile files, reading the card data and choosing a TV
// monitor name. Each test writes its files first, then creates a library on the folder and calls
// one function on the library's monitor profile. Fields are often preset to a marker value, so
// that a field left alone can be told from one that was written. The version text ends in a
// newline, which lets other sections be appended to it.
const char kVersion1[] = "[VERSION]\nver=1.0\n";

TEST(IdentifyCardAndMonitor, Windows95NamesTheCardFileAfterTheIdentifier) {
    ProfileMachine folder;
    const struct {
        std::int16_t card_id;
        // The identifier is printed as four uppercase hexadecimal digits: 0x001A keeps its leading
        // zeros, and -1 shows as the unsigned 16-bit FFFF.
        const char* card_file;
    } cases[] = {{0x021A, "card021A.ini"}, {0x001A, "card001A.ini"}, {-1, "cardFFFF.ini"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card_file);
        // A new library for each case keeps the card file name of the previous case from
        // satisfying the check.
        MachineLibrary machine(folder);
        machine.monitor().card_id = c.card_id;
        EXPECT_EQ(IdentifyCardAndMonitor(*machine.lib, machine.monitor()), 0);
        EXPECT_STREQ(machine.monitor().card_file, c.card_file);
    }
}

// The INSTALL.INI path: Windows 3.1, whose installation directory SYSTEM.INI names.
class InstallFilePath : public ::testing::Test {
  protected:
    InstallFilePath() {
        // Version 3.10 selects the INSTALL.INI path. Only tavkpath is set, so the file is looked
        // for in the TIMING folder below it: D:\VID corresponds to D/VID in the machine folder.
        folder.Write("machine.ini", "[windows]\nversion=3.10\n");
        folder.Write("C/WINDOWS/SYSTEM.INI", "[XBOOT.DESCRIPTION]\ntavkpath=D:\\VID\n");
    }
    void WriteInstallFile(const std::string& text) const {
        folder.Write("D/VID/TIMING/INSTALL.INI", text);
    }
    // Runs the identification on a profile whose monitor name was "Before".
    std::int16_t Identify() {
        // Call this after the files are written; each call replaces the library and with it the
        // whole profile. The name "Before" survives only if no monitor was read.
        machine = std::make_unique<MachineLibrary>(folder);
        profile::CopyText(machine->monitor().monitor_name, "Before", kMonitorNameSize);
        return IdentifyCardAndMonitor(*machine->lib, machine->monitor());
    }
    // Valid only after Identify(), since the library pointer is null until then.
    DisplayProfile& profile() { return machine->monitor(); }

    // Declared before the library so that it is destroyed after it.
    ProfileMachine folder;
    std::unique_ptr<MachineLibrary> machine;
};

TEST_F(InstallFilePath, TakesCardFileAndMonitorFromInstallIni) {
    WriteInstallFile("[card1]\ncard_file=card021B.ini\nmonitor=Example 15 inch monitor\n");
    EXPECT_EQ(Identify(), 0);
    EXPECT_STREQ(profile().card_file, "card021B.ini");
    EXPECT_STREQ(profile().monitor_name, "Example 15 inch monitor");
    EXPECT_STREQ(profile().install_dir, "D:\\VID");
}

TEST_F(InstallFilePath, CardFileTextDecidesWhetherAMonitorIsRead) {
    // An empty or absent card_file gives cardffff.ini, and that name in any case of letters means
    // no card, so the monitor line is ignored; the file's own spelling is kept. With a real card,
    // a missing monitor line yields "Not installed". The 16 characters of verylongname.ini are cut
    // to 12, the length of a name like card021A.ini.
    const struct {
        const char* install_ini;
        const char* card_file;
        const char* monitor_name;
    } cases[] = {
        {"[card1]\ncard_file=\nmonitor=M\n", "cardffff.ini", "Before"},
        {"[card1]\ncard_file=CARDFFFF.INI\nmonitor=M\n", "CARDFFFF.INI", "Before"},
        {"[card1]\nmonitor=M\n", "cardffff.ini", "Before"},
        {"[card1]\ncard_file=card041A.ini\n", "card041A.ini", "Not installed"},
        {"[card1]\ncard_file=verylongname.ini\nmonitor=M\n", "verylongname", "M"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.install_ini);
        WriteInstallFile(c.install_ini);
        EXPECT_EQ(Identify(), 0);
        EXPECT_STREQ(profile().card_file, c.card_file);
        EXPECT_STREQ(profile().monitor_name, c.monitor_name);
    }
}

TEST_F(InstallFilePath, MissingInstallIniMeansNoCard) {
    // A missing file is no error: the status is 0, and the card file name alone tells that there
    // is no card.
    EXPECT_EQ(Identify(), 0);
    EXPECT_STREQ(profile().card_file, "cardffff.ini");
    EXPECT_STREQ(profile().monitor_name, "Before");
}

// Monitor detection does not run on this path; the modes are limited only by what the
// monitor's section lists, up to 2048 x 2048.
TEST_F(InstallFilePath, LimitsAreThoseDetectionStartsFrom) {
    WriteInstallFile("[card1]\ncard_file=card021A.ini\nmonitor=M\n");
    Identify();
    EXPECT_EQ(profile().max_width, 2048);
    EXPECT_EQ(profile().max_height, 2048);
}

TEST_F(InstallFilePath, Windows95WithAnInstallSettingTakesThisPathToo) {
    // This replaces the fixture's 3.10. The install_ini setting, not the version alone, then
    // decides the path.
    folder.Write("machine.ini", "[windows]\nversion=3.95\n");
    folder.Write("C/WINDOWS/SYSTEM.INI",
                 "[XBOOT.DESCRIPTION]\ninstall_ini=D:\\VID\\TIMING\\INSTALL.INI\n"
                 "tavkpath=D:\\VID\n");
    WriteInstallFile("[card1]\ncard_file=card031A.ini\nmonitor=M\n");
    EXPECT_EQ(Identify(), 0);
    EXPECT_STREQ(profile().card_file, "card031A.ini");
    EXPECT_STREQ(profile().monitor_name, "M");
}

class CardFileTest : public ::testing::Test {
  protected:
    std::unique_ptr<MachineLibrary> Machine() {
        auto machine = std::make_unique<MachineLibrary>(folder);
        // The card file name is set directly, so the later steps can be tested without running the
        // identification first.
        profile::CopyText(machine->monitor().card_file, "card021A.ini", kCardFileSize);
        return machine;
    }
    ProfileMachine folder;
};

TEST_F(CardFileTest, VersionCheckPassesOnlyFormatVersionOne) {
    // The results fit a version counted in thousandths that must lie from 1000 to 1999: 1.25
    // counts as 1250, while a number without a point is taken as it stands, so 1000 passes and 1
    // does not.
    const struct {
        const char* ver;  // null: no "VERSION" section
        bool passes;
    } cases[] = {
        {"1.0", true},    {"1.25", true},  {"1000", true}, {"1999", true},
        {"1.999", true},  {"1", false},    {"2.0", false}, {"2000", false},
        {"0.999", false}, {"-1.0", false}, {"x", false},   {nullptr, false},
    };
    const char* files[] = {"card021A.ini", "MONITOR.INI", "TIMING.INI"};
    for (const auto& c : cases) {
        // Each file in turn carries the tested version while the other two have 1.0, so one bad
        // file is enough to fail the check. For the null case the ver key sits in another section
        // and must not be found there.
        for (const char* odd_file : files) {
            SCOPED_TRACE(testing::Message() << odd_file << " ver=" << (c.ver ? c.ver : "(none)"));
            for (const char* file : files)
                folder.WriteProfile(file, file != odd_file ? std::string(kVersion1)
                                          : c.ver ? "[VERSION]\nver=" + std::string(c.ver) + "\n"
                                                  : std::string("[OTHER]\nver=1.0\n"));
            auto machine = Machine();
            EXPECT_EQ(CheckProfileVersions(*machine->lib, machine->monitor()), c.passes ? 0 : 1);
        }
    }
}

TEST_F(CardFileTest, ReadsTheCardData) {
    folder.WriteProfile("card021A.ini",
                        "[CARD]\ncard_id=0x021B\nram=4\ndac=3,8\npll=0x12\nprocessor=7\n");
    auto machine = Machine();
    DisplayProfile& p = machine->monitor();
    EXPECT_EQ(ReadCardData(*machine->lib, p), 0);
    EXPECT_EQ(p.card_id, 0x021B);
    // The ram value is in megabytes: 4 x 1048576 = 4194304.
    EXPECT_EQ(p.card_memory, 4194304u);
    // Of "3,8" only the number before the comma goes into dac_type.
    EXPECT_EQ(p.dac_type, 3);
    EXPECT_EQ(p.pll, 0x12);
    EXPECT_EQ(p.processor, 7);
}

TEST_F(CardFileTest, IncompleteCardDataKeepsEarlierValues) {
    folder.WriteProfile("card021A.ini", "[CARD]\nram=2\npll=5\n");
    auto machine = Machine();
    DisplayProfile& p = machine->monitor();
    // These presets differ from anything the file could supply, which separates the two outcomes
    // of a missing key: card_id is overwritten with its default, while dac_type and processor keep
    // 11 and 12.
    p.card_id = 0x021A;
    p.dac_type = 11;
    p.processor = 12;
    EXPECT_EQ(ReadCardData(*machine->lib, p), 1);
    EXPECT_EQ(p.card_id, -1);  // no "card_id": the default 0xFFFF
    EXPECT_EQ(p.card_memory, 2u * 1048576u);
    EXPECT_EQ(p.pll, 5);
    EXPECT_EQ(p.dac_type, 11);
    EXPECT_EQ(p.processor, 12);
}

TEST_F(CardFileTest, LoadCardConfigStopsAtTheFirstFailingStep) {
    const std::string card_data = "[CARD]\ncard_id=0x021B\nram=4\ndac=1\npll=2\nprocessor=3\n";
    // The last column shows how far loading got. Incomplete data still delivers 0x021B, because
    // card_id is read before the failure is reported; a wrong version stops earlier, so the preset
    // 0x021A remains.
    const struct {
        std::string card_file;
        bool versions;  // MONITOR.INI and TIMING.INI carry version 1.0
        std::int16_t status;
        std::int16_t card_id;
    } cases[] = {
        {kVersion1 + card_data, true, kCardConfigDone, 0x021B},
        {kVersion1 + std::string("[CARD]\ncard_id=0x021B\nram=4\n"), true, kCardDataIncomplete,
         0x021B},
        {kVersion1 + card_data, false, kWrongFileVersion, 0x021A},
        {card_data, true, kWrongFileVersion, 0x021A},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card_file);
        folder.WriteProfile("card021A.ini", c.card_file);
        folder.WriteProfile("MONITOR.INI", c.versions ? kVersion1 : "");
        folder.WriteProfile("TIMING.INI", c.versions ? kVersion1 : "");
        MachineLibrary machine(folder);
        machine.monitor().card_id = 0x021A;
        machine.monitor().modes[0].width = 640;
        EXPECT_EQ(LoadCardConfig(*machine.lib, machine.monitor()), c.status);
        EXPECT_EQ(machine.monitor().card_id, c.card_id);
        // The mode table is cleared in all four cases, so a failed load also discards the modes
        // held before.
        EXPECT_EQ(machine.monitor().modes[0].width, 0);
    }
}

TEST_F(CardFileTest, TvMonitorNameFollowsTheNorm) {
    folder.WriteProfile("card021A.ini", "[CARD]\ntv_monitor_ntsc=NTSC TV\n");
    // Norm 2 reads tv_monitor_ntsc and returns the length of its text, 7. Norm 1 finds no entry of
    // its own and empties the name, whereas 0 and 3 leave the buffer untouched. All three return
    // 0, so only the text tells these outcomes apart.
    const struct {
        std::uint16_t norm;
        std::uint16_t length;
        const char* name;
    } cases[] = {{0, 0, "Copied"}, {1, 0, ""}, {2, 7, "NTSC TV"}, {3, 0, "Copied"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.norm);
        auto machine = Machine();
        DisplayProfile& p = machine->monitor();
        p.tv_norm = c.norm;
        profile::CopyText(p.monitor_name, "Copied", kMonitorNameSize);
        EXPECT_EQ(ReadTvMonitorName(*machine->lib, p, p.monitor_name, kMonitorNameSize), c.length);
        EXPECT_STREQ(p.monitor_name, c.name);
    }
}

}  // namespace
