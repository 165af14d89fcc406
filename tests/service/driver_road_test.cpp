// The display driver's whole road on (a copy of) the bundled example machine: enable, mode
// sets at every depth, zoom, a switch to the TV and back, leaving and restoring, and the
// power states, with the simulated card's registers and the posted messages checked after
// each step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "simpc/simulated_pc.h"
#include "tests/support/machine_folder.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/service/library.h"
#include "vidsyn/service/notifications.h"
#include "vidsyn/vidsyn.h"

namespace {

constexpr std::uint16_t kWindow = 0x0042;
constexpr std::uint16_t kMessage = 0x0401;
constexpr std::uint16_t kWordParam = 0x0007;

// The example card file's depth sections and pixel clocks.
std::uint8_t DepthSr17(std::uint16_t bpp) {
    return bpp == 8 ? 0x00 : bpp == 16 ? 0x10 : 0x20;
}
double PixelMhz(std::uint16_t width) {
    return width == 640 ? 25.175 : width == 800 ? 40.0 : width == 1024 ? 65.0 : 108.0;
}

class DriverRoad : public ::testing::Test {
  protected:
    DriverRoad() : folder(VIDSYN_SOURCE_DIR "/examples/machine") {}
    ~DriverRoad() override { vidsyn::service::GlobalLibrary().platform = nullptr; }

    void SetUp() override {
        pc = folder.Load();
        ASSERT_TRUE(pc);
        vidsyn::service::LoadGlobalLibrary(pc.get());
        DriverResources resources = {};
        resources.mmio_selector = pc->config().mmio_selector;
        ASSERT_EQ(VIDSYN(VIDSYN_SET_RESOURCES, 0, &resources), 0);
        ASSERT_EQ(vidsyn::service::SetNotify(lib(), kWindow, 1u | kWordParam << 16, kMessage), 0);
    }
    vidsyn::LibraryState& lib() { return vidsyn::service::GlobalLibrary(); }
    const simpc::CardRegisters& card() { return pc->card(); }
    std::uint32_t Mmio(std::uint16_t offset) {
        auto it = pc->mmio().find(offset);
        return it == pc->mmio().end() ? 0 : it->second;
    }

    // The messages posted since the last call.
    std::size_t NewMessages() {
        const auto& posted = pc->posted_messages();
        for (std::size_t i = seen; i < posted.size(); ++i) {
            EXPECT_EQ(posted[i].window, kWindow);
            EXPECT_EQ(posted[i].message, kMessage);
            EXPECT_EQ(posted[i].word_param, kWordParam);
            EXPECT_EQ(posted[i].long_param, 0u);
        }
        std::size_t count = posted.size() - seen;
        seen = posted.size();
        return count;
    }

    // The card shows the mode: timing, depth, clock, pitch, picture on.
    void ExpectProgrammed(std::uint16_t width, std::uint16_t height, std::uint16_t bpp,
                          std::uint16_t pitch_pixels) {
        SCOPED_TRACE(testing::Message() << "card in " << width << "x" << height << "x" << bpp);
        const auto timing = pc->crtc_timing();
        EXPECT_EQ(timing.h_display_px(), width);
        EXPECT_EQ(timing.v_display, height);
        EXPECT_EQ(card().sr[0x17], DepthSr17(bpp));
        EXPECT_EQ((card().cr[0x67] & 0x0C) == 0x0C, bpp == 24);  // streams only at 24 bits
        EXPECT_EQ(card().dac_mask, 0xFF);
        EXPECT_EQ(card().sr[0x01] & 0x20, 0);
        ASSERT_TRUE(pc->clocks().pixel_mhz.has_value());
        EXPECT_NEAR(*pc->clocks().pixel_mhz, PixelMhz(width), PixelMhz(width) * 0.005);
        const std::uint32_t bytes = pitch_pixels * ((bpp + 1u) / 8u);
        EXPECT_EQ(Mmio(0xA4E4), bytes * 0x10001u);
        EXPECT_EQ(pc->counters().locked_writes(), 0);
    }

    ModeRequest Set(std::uint16_t width, std::uint16_t height, std::uint16_t bpp,
                    std::int16_t expected_result, std::uint16_t virtual_width = 0) {
        ModeRequest request = {width, height, bpp, virtual_width, 0, 0};
        EXPECT_EQ(VIDSYN(VIDSYN_SET_MODE, 0, &request), expected_result);
        return request;
    }

  public:
    // --- The steps of the road, in the order the driver takes them. Each starts from what
    // the steps before it left.

    // Enable fills DriverInfo with the example card; nothing is announced yet.
    void Enable() {
        DriverInfo info = {};
        info.count = 13;
        ASSERT_EQ(VIDSYN(VIDSYN_ENABLE, 0, &info), 0x1000);
        EXPECT_EQ(info.count, 13);
        EXPECT_EQ(info.card_id, 0x021A);
        EXPECT_EQ(info.card_memory, 4u * 1048576u);
        EXPECT_EQ(info.depth_mask, 0x0218);  // 8, 16 and 24 bits
        EXPECT_EQ(NewMessages(), 0u);
    }

    // Mode sets at every depth, each programmed and announced once.
    void SetEveryDepth() {
        const struct {
            std::uint16_t w, h, bpp;
            std::int16_t result;
            std::uint16_t chosen_w, chosen_h;
        } sets[] = {
            {640, 480, 8, 0, 640, 480},     {1024, 768, 8, 0, 1024, 768},
            {1280, 1024, 8, 0, 1280, 1024}, {800, 600, 16, 0, 800, 600},
            {1100, 800, 16, 1, 1024, 768},  {640, 480, 24, 0, 640, 480},
            {1024, 768, 24, 0, 1024, 768},  {1024, 768, 16, 0, 1024, 768},
        };
        for (const auto& s : sets) {
            SCOPED_TRACE(testing::Message() << "set " << s.w << "x" << s.h << "x" << s.bpp);
            ModeRequest done = Set(s.w, s.h, s.bpp, s.result);
            EXPECT_EQ(done.width, s.chosen_w);
            EXPECT_EQ(done.height, s.chosen_h);
            ExpectProgrammed(s.chosen_w, s.chosen_h, s.bpp, s.chosen_w);
            EXPECT_EQ(NewMessages(), 1u);
        }
    }

    // A virtual line wider than the picture sets the pitch.
    void SetWiderVirtualLine() {
        Set(800, 600, 16, 0, 1024);
        ExpectProgrammed(800, 600, 16, 1024);
        EXPECT_EQ(NewMessages(), 1u);
    }

    // Zoom in a 24-bit mode, where the streams registers are on: on, a refused argument, off;
    // zooming announces nothing.
    void ZoomAt24Bits() {
        Set(1024, 768, 24, 0);
        EXPECT_EQ(NewMessages(), 1u);
        ModeRequest seen_mode = {};
        ZoomRequest zoom = {&seen_mode, 0, 0};
        ASSERT_EQ(VIDSYN(VIDSYN_ZOOM, 0x0001, &zoom), 0);
        EXPECT_EQ(seen_mode.width, 512);
        EXPECT_EQ(Mmio(0x8180) & 0xF0000000, 0x20000000u);
        EXPECT_EQ(VIDSYN(VIDSYN_ZOOM, 0x0100, &zoom), 1);
        ASSERT_EQ(VIDSYN(VIDSYN_ZOOM, 0x0000, &zoom), 0);
        EXPECT_EQ(Mmio(0x8180) & 0xF0000000, 0u);
        EXPECT_EQ(NewMessages(), 0u);
    }

    // To the TV (PAL: its table stops at 800x600) and back to the monitor, each switch a mode
    // set that is announced.
    void ToTheTvAndBack() {
        Set(1024, 768, 16, 0);
        EXPECT_EQ(NewMessages(), 1u);
        const std::size_t clock_words_before = pc->clock_words().size();
        ModeRequest output = {};
        ASSERT_EQ(VIDSYN(VIDSYN_SELECT_OUTPUT, 0x0001, &output), 0);
        EXPECT_TRUE(lib().tv_active);
        EXPECT_EQ(output.width, 800);
        EXPECT_EQ(output.height, 600);
        ExpectProgrammed(800, 600, 16, 1024);  // the monitor mode's virtual width goes along
        ASSERT_EQ(pc->clock_words().size(), clock_words_before + 3);
        EXPECT_EQ(pc->clock_words().back().word & 0x1FFFFF, 0x01A92Au);
        EXPECT_EQ(NewMessages(), 1u);
        ASSERT_EQ(VIDSYN(VIDSYN_SELECT_OUTPUT, 0x0000, &output), 0);
        EXPECT_FALSE(lib().tv_active);
        EXPECT_EQ(output.width, 1024);
        ExpectProgrammed(1024, 768, 16, 1024);
        EXPECT_EQ(NewMessages(), 1u);
    }

    // Leaving the accelerated mode turns the picture off; restoring sets the mode again.
    void LeaveAndRestore() {
        ASSERT_EQ(VIDSYN(VIDSYN_LEAVE_MODE, 0, nullptr), 0);
        EXPECT_NE(card().sr[0x01] & 0x20, 0);
        EXPECT_EQ(NewMessages(), 0u);
        ModeRequest restored = {};
        ASSERT_EQ(VIDSYN(VIDSYN_RESTORE_MODE, 0, &restored), 0);
        EXPECT_EQ(restored.width, 1024);
        ExpectProgrammed(1024, 768, 16, 1024);
        EXPECT_EQ(NewMessages(), 1u);
    }

    // The power states run the phase columns of the card's scripts (REGDEF's 0x81EC line);
    // waking keeps the mode, and a state that does not exist is refused.
    void PowerStates() {
        ASSERT_EQ(VIDSYN(VIDSYN_SET_POWER_STATE, 3, nullptr), 0);
        EXPECT_EQ(Mmio(0x81EC), 0u);
        ASSERT_EQ(VIDSYN(VIDSYN_SET_POWER_STATE, 0x8000, nullptr), 0);
        EXPECT_EQ(Mmio(0x81EC), 0x1010u);
        ExpectProgrammed(1024, 768, 16, 1024);
        EXPECT_EQ(VIDSYN(VIDSYN_SET_POWER_STATE, 4, nullptr), 2);
        EXPECT_EQ(NewMessages(), 0u);
    }

    // While the control applet holds an adjustment open, the mode, zoom and output services
    // refuse and the card stays as it is; once it is closed, mode sets work again.
    void RefusedDuringAdjustment() {
        AdjustBegin begin = {8, 0, 0, 0, 0, {}};
        ASSERT_EQ(VSC(1, 19, 0, &begin), 0);
        pc->TakeTraceText();
        Set(800, 600, 16, 2);
        ModeRequest seen_mode = {};
        ZoomRequest zoom = {&seen_mode, 0, 0};
        EXPECT_EQ(VIDSYN(VIDSYN_ZOOM, 0x0001, &zoom), 2);
        ModeRequest output = {};
        EXPECT_EQ(VIDSYN(VIDSYN_SELECT_OUTPUT, 0x0001, &output), 2);
        EXPECT_EQ(pc->crtc_timing().h_display_px(), 1024);
        EXPECT_EQ(NewMessages(), 0u);
        ASSERT_EQ(VSC(1, 21, 0x0001, nullptr), 0);  // closed without storing
        Set(800, 600, 16, 0);
        ExpectProgrammed(800, 600, 16, 800);
        EXPECT_EQ(NewMessages(), 1u);
    }

    // The mode's name is that of the last mode set.
    void ModeName() {
        char name[40];
        ASSERT_EQ(VIDSYN(VIDSYN_GET_MODE_NAME, 0, name), 0);
        EXPECT_STREQ(name, "800,600,16");
    }

  protected:
    vidsyn_test::MachineFolder folder;
    std::unique_ptr<simpc::SimulatedPc> pc;
    std::size_t seen = 0;
};

struct RoadStep {
    const char* name;
    void (DriverRoad::*run)();
};

constexpr RoadStep kRoad[] = {
    {"enable", &DriverRoad::Enable},
    {"a mode set at every depth", &DriverRoad::SetEveryDepth},
    {"a wider virtual line", &DriverRoad::SetWiderVirtualLine},
    {"zoom at 24 bits", &DriverRoad::ZoomAt24Bits},
    {"to the TV and back", &DriverRoad::ToTheTvAndBack},
    {"leave and restore", &DriverRoad::LeaveAndRestore},
    {"power states", &DriverRoad::PowerStates},
    {"refused during an adjustment", &DriverRoad::RefusedDuringAdjustment},
    {"the mode's name", &DriverRoad::ModeName},
};

// The steps in order on one library lifetime; the road ends at the first step that fails
// fatally, since the next ones start from where it should have left the card.
TEST_F(DriverRoad, OnTheExampleMachine) {
    for (const RoadStep& step : kRoad) {
        SCOPED_TRACE(step.name);
        (this->*step.run)();
        if (HasFatalFailure()) return;
    }
}

}  // namespace
