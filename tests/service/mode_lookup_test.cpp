// FindMode through VIDSYN: the fitting rule over the mode table, the video memory and the
// driver's reservation; the completed record; planar 4-bit modes; the TV profile's first
// request; and Enable's DriverInfo.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/service/driver_machine.h"
#include "vidsyn/records/library_state.h"

namespace {

using vidsyn_test::DriverMachine;
using vidsyn_test::DriverMachineSetup;
using vidsyn_test::Wish;

std::int16_t Find(ModeRequest& request) {
    return VIDSYN(VIDSYN_FIND_MODE, 0, &request);
}

std::int16_t Reserve(std::uint16_t extra_lines, std::uint32_t reserved_bytes) {
    MemoryReservation reservation = {0, extra_lines, reserved_bytes};
    return VIDSYN(VIDSYN_RESERVE_MEMORY, 0, &reservation);
}

TEST(FitRule, LargestInsideTheWishElseSmallestThatFits) {
    DriverMachine machine;  // 640x480x8, 800x600x8, 1024x768x8, 4 MiB
    machine.StartEnabled();
    const struct {
        std::uint16_t w, h, bpp;
        std::int16_t result;
        std::uint16_t chosen_w, chosen_h;
    } cases[] = {
        {1000, 700, 8, 1, 800, 600}, {800, 600, 8, 0, 800, 600},    {320, 200, 8, 1, 640, 480},
        {1024, 600, 8, 1, 800, 600}, {4096, 4096, 8, 1, 1024, 768}, {799, 600, 8, 1, 640, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.bpp);
        ModeRequest request = Wish(c.w, c.h, c.bpp);
        EXPECT_EQ(Find(request), c.result);
        EXPECT_EQ(request.width, c.chosen_w);
        EXPECT_EQ(request.height, c.chosen_h);
        EXPECT_EQ(request.bpp, c.bpp);
    }
}

// A later row replaces the best only when it is as large or larger in one dimension: an
// exact match is kept against a later row of equal width and smaller height.
TEST(FitRule, LaterRowReplacesTheBestOnlyWhenNotSmaller) {
    const struct {
        std::vector<std::string> rows;
        std::uint16_t w, h;
        std::int16_t result;
        std::uint16_t chosen_w, chosen_h;
    } cases[] = {
        {{"1024,768,8", "1024,480,8"}, 1024, 768, 0, 1024, 768},
        {{"1024,768,8", "800,768,8"}, 1024, 768, 0, 1024, 768},
        {{"1024,768,8", "800,600,8"}, 1024, 768, 0, 1024, 768},
        {{"1024,480,8", "1024,768,8"}, 1024, 768, 0, 1024, 768},
        {{"800,600,8", "640,768,8"}, 1024, 768, 1, 640, 768},  // taller: replaces
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows[0] << " then " << c.rows[1]);
        DriverMachineSetup setup;
        setup.monitor_modes = c.rows;
        DriverMachine machine(setup);
        machine.StartEnabled();
        ModeRequest request = Wish(c.w, c.h, 8);
        EXPECT_EQ(Find(request), c.result);
        EXPECT_EQ(request.width, c.chosen_w);
        EXPECT_EQ(request.height, c.chosen_h);
    }
}

TEST(FitRule, NoModeOfTheDepthLeavesTheRequestAlone) {
    DriverMachine machine;
    machine.StartEnabled();
    ModeRequest request = Wish(800, 600, 16, 77);
    request.lines = 0xBEEF;
    const ModeRequest before = request;
    EXPECT_EQ(Find(request), 2);
    EXPECT_EQ(std::memcmp(&request, &before, sizeof request), 0);
    EXPECT_EQ(VIDSYN(VIDSYN_FIND_MODE, 0, nullptr), 2);  // no record: refused, nothing written
}

TEST(FitRule, VideoMemoryDecidesWhatFits) {
    DriverMachineSetup setup;
    setup.monitor_modes = {"640,480,16", "800,600,16", "1024,768,16"};
    setup.ram_mib = 1;
    DriverMachine machine(setup);
    machine.StartEnabled();
    ModeRequest request = Wish(1024, 768, 16);
    EXPECT_EQ(Find(request), 1);  // 2048 bytes a line give 512 lines, fewer than 768
    EXPECT_EQ(request.width, 800);
    EXPECT_EQ(request.line_bytes, 1600);
    EXPECT_EQ(request.lines, 655);
}

TEST(FitRule, ReservationTakesLinesAndBytes) {
    DriverMachineSetup setup;
    setup.ram_mib = 1;  // 1024x768x8 needs exactly 1024 lines with 256 extra lines
    DriverMachine machine(setup);
    machine.StartEnabled();
    const struct {
        std::uint16_t extra_lines;
        std::uint32_t reserved_bytes;
        std::uint16_t chosen_w;
    } cases[] = {
        {256, 0, 1024},                                    // 768 + 256 = 1024 lines: fits exactly
        {256, 256, 800},                                   // 256 bytes fewer: 1023 lines
        {257, 0, 800},                                     // one line more than there is
        {100, 0, 1024},  {0, 1048576 - 768 * 1024, 1024},  // exactly the picture left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.extra_lines << " lines, " << c.reserved_bytes << " bytes");
        ASSERT_EQ(Reserve(c.extra_lines, c.reserved_bytes), 0);
        ModeRequest request = Wish(1024, 768, 8);
        Find(request);
        EXPECT_EQ(request.width, c.chosen_w);
        // lines counts the whole memory, without the reservation.
        EXPECT_EQ(request.lines, 1048576 / request.line_bytes);
    }
}

TEST(FitRule, ReservationBeyondTheMemoryLeavesNothingRatherThanWrapping) {
    DriverMachine machine;
    machine.StartEnabled();
    ASSERT_EQ(Reserve(0, 4 * 1048576 + 1), 0);
    ModeRequest request = Wish(640, 480, 8);
    EXPECT_EQ(Find(request), 2);
}

TEST(FitRule, VirtualWidthSetsTheLineLength) {
    DriverMachineSetup setup;
    setup.monitor_modes = {"640,480,16", "800,600,16"};
    DriverMachine machine(setup);
    machine.StartEnabled();
    ModeRequest request = Wish(800, 600, 16);
    EXPECT_EQ(Find(request), 0);
    EXPECT_EQ(request.virtual_width, 800);  // 0 means as wide as the picture
    EXPECT_EQ(request.line_bytes, 1600);
    request = Wish(800, 600, 16, 1024);
    EXPECT_EQ(Find(request), 0);
    EXPECT_EQ(request.virtual_width, 1024);
    EXPECT_EQ(request.line_bytes, 2048);
    EXPECT_EQ(request.lines, 2048);
}

// A 4-bit mode has four planes of width / 8 bytes a line, each plane a quarter of memory.
TEST(FitRule, PlanarModesCountBytesPerPlaneLine) {
    DriverMachineSetup setup;
    setup.monitor_modes = {"640,480,4", "800,600,4"};
    setup.ram_mib = 1;
    DriverMachine machine(setup);
    machine.StartEnabled();
    ModeRequest request = Wish(800, 600, 4);
    EXPECT_EQ(Find(request), 0);
    EXPECT_EQ(request.line_bytes, 100);
    EXPECT_EQ(request.lines, 1048576 / 4 / 100);
    // A plane holds 2621 lines of 100 bytes: 600 + 2021 fit, one more does not.
    ASSERT_EQ(Reserve(2021, 0), 0);
    request = Wish(800, 600, 4);
    EXPECT_EQ(Find(request), 0);
    ASSERT_EQ(Reserve(2022, 0), 0);
    request = Wish(800, 600, 4);
    EXPECT_EQ(Find(request), 1);
    EXPECT_EQ(request.width, 640);
    // A virtual width below 8 pixels is a line of 0 bytes: it fits 0 lines, no division.
    ASSERT_EQ(Reserve(0, 0), 0);
    request = Wish(640, 480, 4, 7);
    EXPECT_EQ(Find(request), 0);
    EXPECT_EQ(request.line_bytes, 0);
    EXPECT_EQ(request.lines, 0);
}

TEST(FitRule, TvProfileSearchesVgaSizeUntilTheFirstModeIsSet) {
    DriverMachineSetup setup;
    setup.monitor_modes = {"640,480,8", "1024,768,8"};
    setup.tv_modes = {"640,480,8", "800,600,8"};
    setup.machine_ini_extra = "[bios]\nsignature=yes\n";  // the TV profile is active from start
    DriverMachine machine(setup);
    machine.StartEnabled();
    ASSERT_TRUE(machine.lib().tv_active);
    ModeRequest request = Wish(1024, 768, 8);
    EXPECT_EQ(Find(request), 1);
    EXPECT_EQ(request.width, 640);
    EXPECT_EQ(request.height, 480);
    request = Wish(640, 480, 8);
    EXPECT_EQ(Find(request), 0);  // compared with the request, not with the substitute
    request = Wish(800, 600, 8);
    ASSERT_EQ(VIDSYN(VIDSYN_SET_MODE, 0, &request), 1);  // still 640x480 for the first set
    request = Wish(1024, 768, 8);
    EXPECT_EQ(Find(request), 1);
    EXPECT_EQ(request.width, 800);  // from now on the request itself is searched
}

// FindMode names the monitor again each time and rebuilds the table only when the name
// changed since the last build.
TEST(FitRule, TheTableIsRebuiltWhenTheMonitorChanges) {
    DriverMachineSetup setup;
    setup.monitor_ini_extra =
        "[Known monitor]\nmonitor_id=1\n640,480,8=0,0,0,0\n1024,768,8=0,0,0,0\n"
        "[Other monitor]\nmonitor_id=1\n800,600,8=0,0,0,0\n";
    setup.machine_ini_extra = "[devnodes]\n1=ROOT\\DISPLAY\\0000\n2=MONITOR\\M\\0001\n";
    setup.registry =
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\ENUM\\MONITOR\\M\\0001]\n"
        "\"DeviceDesc\"=\"Known monitor\"\n\"Driver\"=\"MONITOR\\\\0000\"\n";
    DriverMachine machine(setup);
    machine.StartEnabled();
    vidsyn::DisplayProfile& monitor = machine.lib().monitor_profile;
    ASSERT_STREQ(monitor.monitor_name, "Known monitor");
    ModeRequest request = Wish(1024, 768, 8);
    EXPECT_EQ(Find(request), 0);  // the first FindMode builds the table
    ASSERT_EQ(monitor.mode_count, 2);

    monitor.modes[1].width = 1000;  // a rebuild would put 1024 back
    request = Wish(1024, 768, 8);
    EXPECT_EQ(Find(request), 1);
    EXPECT_EQ(request.width, 1000);

    machine.pc().registry().SetValue("ENUM\\MONITOR\\M\\0001",
                                     {"DeviceDesc", vidsyn::REG_SZ, "Other monitor"});
    request = Wish(1024, 768, 8);
    EXPECT_EQ(Find(request), 1);
    EXPECT_EQ(request.width, 800);
    EXPECT_EQ(monitor.mode_count, 1);
    EXPECT_STREQ(machine.lib().last_monitor_name, "Other monitor");
}

TEST(Enable, DriverInfoGroupsFollowTheCallersCount) {
    DriverMachineSetup setup;
    setup.monitor_modes = {"640,480,8", "640,480,15", "640,480,16", "640,480,24"};
    DriverMachine machine(setup);
    machine.Start();
    auto& cr = machine.pc().card().cr;  // the chip identification registers
    cr[0x2D] = 0x11;
    cr[0x2E] = 0x22;
    cr[0x2F] = 0x33;
    cr[0x30] = 0x44;
    const struct {
        std::uint16_t count_in, count_out;
        std::size_t bytes_written;
    } cases[] = {{0, 1, 2}, {4, 1, 2}, {5, 5, 12}, {12, 5, 12}, {13, 13, 28}, {20, 13, 28}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count_in);
        unsigned char record[40];
        std::memset(record, 0xCC, sizeof record);
        std::memcpy(record, &c.count_in, 2);
        EXPECT_EQ(VIDSYN(VIDSYN_ENABLE, 7, record), 0x1000);
        DriverInfo info;
        std::memcpy(&info, record, sizeof info);
        EXPECT_EQ(info.count, c.count_out);
        for (std::size_t i = c.bytes_written; i < sizeof record; ++i)
            ASSERT_EQ(record[i], 0xCC) << "byte " << i;
        if (c.count_out >= 5) {
            EXPECT_EQ(info.identified, 1);
            EXPECT_EQ(info.card_memory, 4u * 1048576u);
            EXPECT_EQ(info.depth_mask, 0x0318);
            EXPECT_EQ(info.one, 1);
        }
        if (c.count_out == 13) {
            EXPECT_EQ(info.card_id, 0x021A);
            EXPECT_EQ(info.zero, 0);
            EXPECT_EQ(info.chip_id, 0x44332211u);
            EXPECT_EQ(info.pll, 988u);
            EXPECT_EQ(info.dac_type, 988u);
        }
    }
}

TEST(Enable, FirstCallClearsTheFlagsLaterCallsOnlyReport) {
    DriverMachine machine;
    machine.Start();
    machine.lib().adjust_active = 1;
    machine.lib().zoom_active = 1;
    LibraryInfo info = {};
    EXPECT_EQ(VIDSYN(VIDSYN_GET_INFO, 0, &info), -1);
    EXPECT_EQ(VIDSYN(VIDSYN_ENABLE, 0xFFFF, nullptr), 0x1000);
    EXPECT_EQ(machine.lib().adjust_active, 0);
    EXPECT_EQ(machine.lib().zoom_active, 0);
    EXPECT_EQ(VIDSYN(VIDSYN_GET_INFO, 0, &info), 0);
    machine.lib().adjust_active = 1;
    EXPECT_EQ(VIDSYN(VIDSYN_ENABLE, 3, nullptr), 0x1000);
    EXPECT_EQ(machine.lib().adjust_active, 1);
}

}  // namespace
