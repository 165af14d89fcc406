// The example machine end to end: a mode set, an adjustment that shrinks and moves the
// picture, stored and closed, then another mode and the first one again. The second set of
// the first mode must program the stored adjustment, and ADJUST.INI must hold exactly its line.
#include <gtest/gtest.h>

#include <string>

#include "simpc/simulated_pc.h"
#include "tests/support/machine_folder.h"
#include "vidsyn/adjust/geometry_adjustment.h"
#include "vidsyn/adjust/vsc_entry.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/service/library.h"
#include "vidsyn/vidsyn.h"

namespace {

using namespace vidsyn::adjust;

constexpr const char* kAdjustFile = "C/WINDOWS/TAVK/TIMING/ADJUST.INI";

class ExampleMachine : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!folder.Exists("machine.ini")) folder.Write("machine.ini", "");
        pc = folder.Load();
        ASSERT_TRUE(pc);
        vidsyn::service::LoadGlobalLibrary(pc.get());
        DriverResources resources = {};
        resources.mmio_selector = pc->config().mmio_selector;
        VIDSYN(VIDSYN_SET_RESOURCES, 0, &resources);
        VIDSYN(VIDSYN_ENABLE, 0, nullptr);
    }
    void TearDown() override { vidsyn::service::LoadGlobalLibrary(nullptr); }

    static std::int16_t SetMode(std::uint16_t width, std::uint16_t height, std::uint16_t bpp) {
        ModeRequest request = {width, height, bpp, 0, 0, 0};
        return VIDSYN(VIDSYN_SET_MODE, 0, &request);
    }
    static AdjustValue Read(std::uint16_t sub_code) {
        AdjustValue record = {};
        record.count = 8;
        EXPECT_EQ(VSC(0, kVscAdjust, sub_code, &record), 0);
        return record;
    }
    static std::int32_t Set(std::uint16_t sub_code, std::uint16_t value) {
        AdjustValue record = {};
        record.count = 8;
        record.value = value;
        return VSC(0, kVscAdjust, kAdjustSet | sub_code, &record);
    }

    vidsyn_test::MachineFolder folder{VIDSYN_SOURCE_DIR "/examples/machine"};
    std::unique_ptr<simpc::SimulatedPc> pc;
};

TEST_F(ExampleMachine, StoredAdjustmentIsProgrammedByTheNextSetOfTheMode) {
    ASSERT_EQ(SetMode(640, 480, 8), 0);
    simpc::CrtcTiming crtc = pc->crtc_timing();
    ASSERT_EQ(crtc.h_total_px(), 800);
    ASSERT_EQ(crtc.v_total, 525);
    ASSERT_EQ(crtc.v_retrace_start, 490);

    AdjustBegin begin = {28, 0, 640, 480, 8, {}};
    ASSERT_EQ(VSC(0, kVscBeginAdjust, 0, &begin), 0);
    const std::string monitor = begin.monitor_name;
    ASSERT_FALSE(monitor.empty());

    // Shrink the picture to 535 lines of frame (taller frame, smaller picture), then move it:
    // the vertical position is kept at 78 % while resizing and then set to 60 %, the
    // horizontal one set to 40 %.
    const AdjustValue vsize = Read(kAdjustVerticalSize);
    const auto v_total_max = static_cast<std::uint16_t>(vsize.value + 525);
    ASSERT_EQ(Set(kAdjustVerticalSize, static_cast<std::uint16_t>(v_total_max - 535 - 1)), 0);
    ASSERT_EQ(Set(kAdjustVerticalPosition, 60), 0);    // span 51: back porch 31, front 22
    ASSERT_EQ(Set(kAdjustHorizontalPosition, 40), 0);  // span 62: back porch 25, front 39
    crtc = pc->crtc_timing();
    EXPECT_EQ(crtc.v_total, 535);
    EXPECT_EQ(crtc.v_retrace_start, 502);
    EXPECT_EQ(SetMode(640, 480, 16), 2);  // the mode cannot change under the applet
    EXPECT_EQ(pc->crtc_timing().v_total, 535);

    ASSERT_EQ(VSC(0, kVscEndAdjust, kEndAdjustStore | kEndAdjustClose, nullptr), 0);
    EXPECT_EQ(folder.Read(kAdjustFile), "\r\n[card1 & " + monitor + "]\r\n640,480,8=0,-10,-23,-12");

    ASSERT_EQ(SetMode(640, 480, 16), 0);
    crtc = pc->crtc_timing();
    EXPECT_EQ(crtc.v_total, 525);
    EXPECT_EQ(crtc.v_retrace_start, 490);

    ASSERT_EQ(SetMode(640, 480, 8), 0);
    crtc = pc->crtc_timing();
    EXPECT_EQ(crtc.h_total_px(), 800);
    EXPECT_EQ(crtc.h_retrace_start_px(), 672);  // 640 + 39, in whole characters
    EXPECT_EQ(crtc.v_total, 535);
    EXPECT_EQ(crtc.v_retrace_start, 502);  // 480 + 22
    EXPECT_EQ(folder.Read(kAdjustFile), "\r\n[card1 & " + monitor + "]\r\n640,480,8=0,-10,-23,-12");
}

}  // namespace
