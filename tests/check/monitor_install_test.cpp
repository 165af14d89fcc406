// "vidsyn monitor import --install" makes the monitor's modes reachable: each timing the card
// drives goes into the card file with its clock and into the monitor's list in MONITOR.INI,
// set then programs the monitor's own timing, and what the card cannot drive stays out with
// its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/example_machine.h"
#include "tests/support/tool_run.h"

namespace {

namespace fs = std::filesystem;
using vidsyn_test::ExampleMachine;
using vidsyn_test::RunVidsyn;

const fs::path kTestData = VIDSYN_SOURCE_DIR "/tests/data/edid";

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Line ends aside: the example machine's copy may have CR LF or LF.
bool Has(std::string text, const std::string& part) {
    std::erase(text, '\r');
    return text.find(part) != std::string::npos;
}

// A 1920x1080 monitor at 148.5 MHz with a CTA-861 block; MONITOR.INI already has a section of
// its name, with a limit and a mode adjustment of the user's that the install keeps.
TEST(MonitorInstall, NativeModeIsSetAfterOneImport) {
    ExampleMachine machine;
    machine.WriteProfile("MONITOR.INI", machine.ReadProfile("MONITOR.INI") +
                                            "\n[ASUS VX239]\nmaxKHz=84\n1280,720,8=8,0,0,0\n");
    const std::string edid = "'" + (kTestData / "ACI23E1-1DC670E8B5F0.txt").string() + "'";
    const auto install = RunVidsyn(machine.Option() + "monitor import --install " + edid);
    ASSERT_EQ(install.status, 0) << install.err << install.out;
    for (const char* line : {
             "C:\\WINDOWS\\TAVK\\TIMING\\TIMING.INI: added 1920,1080,8, ",
             "C:\\WINDOWS\\TAVK\\TIMING\\card021A.ini: offered, each with its clock: "
             "1920,1080,8, ",
             "C:\\WINDOWS\\TAVK\\TIMING\\MONITOR.INI: [ASUS VX239] lists 1920,1080,8, ",
             "C:\\WINDOWS\\TAVK\\TIMING\\MONITOR.INI: [ASUS VX239] monitor_id=1, maxKHz=84 (as "
             "it was), minKHz=24\n",
             "registry.reg:\n",
             "  1920,1080,8 (detailed timing 1 (preferred)): set reaches it\n",
             "  1280,720,8 (CTA-861 DTD 2): set reaches it\n",
         })
        EXPECT_TRUE(Has(install.out, line)) << line << "\n" << install.out;
    const std::string card = machine.ReadProfile("card021A.ini");
    EXPECT_TRUE(Has(card, "1280,1024,24=1\n1920,1080,8=1\n")) << card;
    // The synthesizer's closest clock to 148.5 MHz: 14.31818 x 83 / 8 = 148.551 MHz.
    EXPECT_TRUE(Has(card, "\n[1920,1080,8]\npll=148.500,0x51,0x06,0x00,0x00\n")) << card;
    const std::string monitors = machine.ReadProfile("MONITOR.INI");
    EXPECT_TRUE(Has(monitors,
                    "[ASUS VX239]\nmaxKHz=84\n1280,720,8=8,0,0,0\nmonitor_id=1\n"
                    "minKHz=24\n1920,1080,8=0,0,0,0\n"))
        << monitors;

    const auto set = RunVidsyn(machine.Option() + "set 1920x1080x8");
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_TRUE(Has(set.out, "mode:  width 1920  height 1080  bpp 8")) << set.out;
    EXPECT_TRUE(Has(set.out,
                    "encode 2200 x 1125 total, 1920 x 1080 shown, h retrace 2008-2048, "
                    "v retrace 1084-1089"))
        << set.out;
    EXPECT_TRUE(Has(set.out, "dot clock 148.551 MHz")) << set.out;

    // A second import finds everything in place and changes no file.
    const std::string timing = machine.ReadProfile("TIMING.INI");
    const std::string registry = machine.Read("registry.reg");
    const auto again = RunVidsyn(machine.Option() + "monitor import --install " + edid);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(Has(again.out, "card021A.ini: offered, each with its clock: none;")) << again.out;
    EXPECT_EQ(machine.ReadProfile("card021A.ini"), card);
    EXPECT_EQ(machine.ReadProfile("MONITOR.INI"), monitors);
    EXPECT_EQ(machine.ReadProfile("TIMING.INI"), timing);
    EXPECT_EQ(machine.Read("registry.reg"), registry);
}

// A detailed timing descriptor: clock in 10 kHz, then each size, blank, porch and sync.
struct Dtd {
    int clock_10khz, h_active, h_blank, h_fp, h_sync, v_active, v_blank, v_fp, v_sync;
    void Into(std::uint8_t* d) const {
        d[0] = clock_10khz & 0xFF, d[1] = clock_10khz >> 8;
        d[2] = h_active & 0xFF, d[3] = h_blank & 0xFF;
        d[4] = static_cast<std::uint8_t>((h_active >> 8) << 4 | (h_blank >> 8));
        d[5] = v_active & 0xFF, d[6] = v_blank & 0xFF;
        d[7] = static_cast<std::uint8_t>((v_active >> 8) << 4 | (v_blank >> 8));
        d[8] = h_fp & 0xFF, d[9] = h_sync & 0xFF;
        d[10] = static_cast<std::uint8_t>((v_fp & 0x0F) << 4 | (v_sync & 0x0F));
        d[11] = static_cast<std::uint8_t>((h_fp >> 8) << 6 | (h_sync >> 8) << 4 | (v_fp >> 4) << 2 |
                                          (v_sync >> 4));
        for (int i = 12; i < 17; ++i) d[i] = 0;
        d[17] = 0x1E;  // digital separate sync, both positive
    }
};

// The card's limits: video memory, and the CRT controller's register bits (a total, a sync
// width). Each timing stays out of the card file and MONITOR.INI with its reason.
TEST(MonitorInstall, WhatTheCardCannotDriveStaysOutWithItsReason) {
    struct Case {
        const char* name;
        Dtd dtd;
        const char* why;
    };
    const Case cases[] = {
        {"3840,2160,8",
         {29700, 3840, 560, 176, 88, 2160, 90, 8, 10},
         "more than the video memory holds (4096 KiB for 2160 lines of 3840 bytes)"},
        {"1024,600,8",
         {5161, 1024, 320, 48, 136, 600, 40, 3, 20},
         "beyond the CRT controller's registers: vertical sync width 20 lines (they hold 1 to "
         "16 lines)"},
        {"1200,800,8",
         {9960, 1200, 800, 64, 560, 800, 30, 3, 6},
         "beyond the CRT controller's registers: horizontal sync width 70 characters (they hold "
         "1 to 64 characters of 8 px)"},
        {"1000,2040,8",
         {7560, 1000, 200, 40, 80, 2040, 60, 3, 6},
         "beyond the CRT controller's registers: vertical total 2100 lines (they hold 2049 "
         "lines)"},
    };
    std::string bytes = ReadAll(kTestData / "two-detailed.bin");
    ASSERT_EQ(bytes.size(), 128u);
    std::vector<std::uint8_t> edid(bytes.begin(), bytes.end());
    std::fill(&edid[35], &edid[38], 0);  // no established timings
    std::fill(&edid[38], &edid[54], 1);  // no standard timings
    for (int i = 0; i < 4; ++i) cases[i].dtd.Into(&edid[54 + 18 * i]);
    edid[126] = 0;
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i) sum += edid[i];
    edid[127] = static_cast<std::uint8_t>((256 - sum % 256) % 256);
    ExampleMachine machine;
    machine.Write("edid.bin", std::string(edid.begin(), edid.end()));
    const std::string card = machine.ReadProfile("card021A.ini");
    const auto install = RunVidsyn(machine.Option() + "monitor import --install '" +
                                   (machine.path() / "edid.bin").string() + "'");
    ASSERT_EQ(install.status, 0) << install.err << install.out;
    EXPECT_TRUE(Has(install.out, "card021A.ini: offered, each with its clock: none;"))
        << install.out;
    EXPECT_EQ(machine.ReadProfile("card021A.ini"), card);
    for (const Case& c : cases) {
        EXPECT_TRUE(Has(install.out, std::string("\n  ") + c.name + " (detailed timing "))
            << c.name;
        EXPECT_TRUE(Has(install.out, std::string("): ") + c.why + "\n")) << c.why << "\n"
                                                                         << install.out;
    }
}

// A card file that may not be written: the install stops before the monitor's list and the
// registry, which would name modes the card file does not offer.
TEST(MonitorInstall, ReadOnlyCardFileLeavesListAndRegistryAlone) {
    ExampleMachine machine;
    const fs::path card = machine.path() / vidsyn_test::kTimingFolder / "card021A.ini";
    const std::string registry = machine.Read("registry.reg");
    const std::string monitors = machine.ReadProfile("MONITOR.INI");
    fs::permissions(card, fs::perms::owner_write, fs::perm_options::remove);
    const auto run = RunVidsyn(machine.Option() + "monitor import --install '" +
                               (kTestData / "ACI23E1-1DC670E8B5F0.txt").string() + "'");
    fs::permissions(card, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Has(run.err, "card021A.ini is read-only; it was not changed")) << run.err;
    EXPECT_TRUE(Has(run.err, "registry.reg was not written")) << run.err;
    EXPECT_EQ(machine.Read("registry.reg"), registry);
    EXPECT_EQ(machine.ReadProfile("MONITOR.INI"), monitors);
}

// A monitor's name that cannot be a section header ("]" ends one) is never written into
// MONITOR.INI: the modes stay out, saying why, and the profile files keep their bytes.
TEST(MonitorInstall, NameThatCannotBeASectionStaysOutOfTheProfiles) {
    std::string bytes = ReadAll(kTestData / "two-detailed.bin");
    ASSERT_EQ(bytes.size(), 128u);
    std::vector<std::uint8_t> edid(bytes.begin(), bytes.end());
    bool named = false;
    for (int d = 54; d < 126; d += 18)
        if (edid[d] == 0 && edid[d + 1] == 0 && edid[d + 3] == 0xFC) {
            const std::string name = "BAD]NAME\n    ";
            std::copy(name.begin(), name.end(), &edid[d + 5]);
            named = true;
        }
    ASSERT_TRUE(named);
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i) sum += edid[i];
    edid[127] = static_cast<std::uint8_t>((256 - sum % 256) % 256);
    ExampleMachine machine;
    machine.Write("edid.bin", std::string(edid.begin(), edid.end()));
    const std::string card = machine.ReadProfile("card021A.ini");
    const std::string monitors = machine.ReadProfile("MONITOR.INI");
    const auto run = RunVidsyn(machine.Option() + "monitor import --install '" +
                               (machine.path() / "edid.bin").string() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out,
                    "(detailed timing 2): the monitor's description \"BAD]NAME\" cannot "
                    "name a MONITOR.INI section\n"))
        << run.out;
    EXPECT_EQ(machine.ReadProfile("card021A.ini"), card);
    EXPECT_EQ(machine.ReadProfile("MONITOR.INI"), monitors);
}

}  // namespace
