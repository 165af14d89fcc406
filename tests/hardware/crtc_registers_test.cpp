// CRT controller register computation, its writing order, the sync polarity bits and the
// scan-line pitch.
#include "vidsyn/hardware/crtc_registers.h"

#include <gtest/gtest.h>

#include "tests/hardware/recording_platform.h"
#include "vidsyn/hardware/line_pitch.h"

namespace vidsyn_test {
namespace {

using namespace vidsyn::hardware;
using vidsyn::TimingParams;
using vidsyn::TimingScale;

TimingParams Timing(int h_total, int h_disp, int h_fp, int h_sync, int h_sync_delay, int v_total,
                    int v_disp, int v_fp, int v_sync, int v_bp) {
    TimingParams t;
    t.h_total = static_cast<std::int16_t>(h_total);
    t.h_disp = static_cast<std::int16_t>(h_disp);
    t.h_fp = static_cast<std::int16_t>(h_fp);
    t.h_sync = static_cast<std::int16_t>(h_sync);
    t.h_sync_delay = static_cast<std::int16_t>(h_sync_delay);
    t.v_total = static_cast<std::int16_t>(v_total);
    t.v_disp = static_cast<std::int16_t>(v_disp);
    t.v_fp = static_cast<std::int16_t>(v_fp);
    t.v_sync = static_cast<std::int16_t>(v_sync);
    t.v_bp = static_cast<std::int16_t>(v_bp);
    return t;
}

const TimingParams k640x480 = Timing(800, 640, 16, 96, 0, 525, 480, 10, 2, 33);
const TimingParams k1280x1024 = Timing(1688, 1280, 48, 112, 0, 1066, 1024, 1, 3, 38);

CrtcRegisterSet Compute(const TimingParams& t, TimingScale scale = {}) {
    CrtcRegisterSet r;
    ComputeCrtcRegisters(t, r, scale);
    return r;
}

std::vector<std::uint8_t> Bytes(const CrtcRegisterSet& r) {
    return {r.cr00, r.cr01, r.cr02, r.cr03, r.cr04, r.cr05, r.cr06, r.cr07, r.cr08, r.cr09, r.cr10,
            r.cr11, r.cr12, r.cr14, r.cr15, r.cr16, r.cr17, r.cr18, r.cr5d, r.cr5e, r.cr3b};
}

TEST(ComputeCrtcRegisters, VgaTimingGivesTheWholeSet) {
    const std::vector<std::uint8_t> expected = {0x5F, 0x4F, 0x50, 0x1F, 0x52, 0x1E, 0x0B,
                                                0x3E, 0x00, 0x40, 0xEA, 0x0C, 0xDF, 0x00,
                                                0xDF, 0x0B, 0xA3, 0xFF, 0x00, 0x00, 0x5C};
    EXPECT_EQ(Bytes(Compute(k640x480)), expected);
}

TEST(ComputeCrtcRegisters, TallModeUsesTheOverflowRegisters) {
    const CrtcRegisterSet r = Compute(k1280x1024);
    EXPECT_EQ(r.cr00, 0xCE);
    EXPECT_EQ(r.cr06, 0x28);
    EXPECT_EQ(r.cr07, 0x5A);
    EXPECT_EQ(r.cr09, 0x60);
    EXPECT_EQ(r.cr10, 0x01);
    EXPECT_EQ(r.cr3b, 0xBB);
    EXPECT_EQ(r.cr5e, 0x11) << "bit 10 of the vertical total and of the retrace start";
}

TEST(ComputeCrtcRegisters, DisplayEndOfMoreThan1024LinesSetsItsOwnOverflowBit) {
    // 1600 x 1200: display end 1199, total 1248, retrace start 1201, all with bit 10 set.
    const CrtcRegisterSet r = Compute(Timing(2160, 1600, 64, 192, 0, 1250, 1200, 1, 3, 46));
    EXPECT_EQ(r.cr5e, 0x17);
    EXPECT_EQ(r.cr12, 0xAF);  // 1199 = 0x4AF
}

TEST(ComputeCrtcRegisters, OutOfRangeValuesWrapOrClamp) {
    // hc(h_total) below 5 wraps and is clamped to 511: CR00 0xFF, CR5D bit 0, CR05 bit 7.
    CrtcRegisterSet r = Compute(Timing(32, 16, 0, 8, 0, 525, 480, 10, 2, 33));
    EXPECT_EQ(r.cr00, 0xFF);
    EXPECT_EQ(r.cr5d & 0x01, 0x01);
    EXPECT_EQ(r.cr05 & 0x80, 0x80);

    // A display of 5000 pixels clamps to 511 character clocks (CR02 0xFF, CR5D bit 2); the
    // retrace end keeps its true value, so the retrace reads as wide (CR5D bit 5).
    r = Compute(Timing(6000, 5000, 16, 96, 0, 525, 480, 10, 2, 33));
    EXPECT_EQ(r.cr02, 0xFF);
    EXPECT_EQ(r.cr04, 0xFF);
    EXPECT_EQ(r.cr5d & 0x34, 0x34);

    // A vertical total above 2047 clamps (CR06 0xFF, CR07 bits 0 and 5, CR5E bit 0); the
    // retrace start 3000 = 0xBB8 keeps its value: CR10 0xB8, CR07 bit 7 (bit 9 of 3000).
    r = Compute(Timing(800, 640, 16, 96, 0, 3100, 2990, 10, 2, 33));
    EXPECT_EQ(r.cr06, 0xFF);
    EXPECT_EQ(r.cr07 & 0xA1, 0xA1);
    EXPECT_EQ(r.cr5e & 0x01, 0x01);
    EXPECT_EQ(r.cr10, 0xB8);
}

TEST(ComputeCrtcRegisters, ScaleFactors) {
    // v_div 2 halves every vertical value and sets CR17 bit 2.
    TimingScale half;
    half.v_div = 2;
    const CrtcRegisterSet r = Compute(k640x480, half);
    EXPECT_EQ(r.cr17, 0xA7);
    EXPECT_EQ(r.cr06, 0x05);  // (525 - 2) / 2 = 261 = 0x105
    EXPECT_EQ(r.cr07 & 0x01, 0x01);
    EXPECT_EQ(r.cr10, 0xF5);  // 490 / 2
    EXPECT_EQ(r.cr12, 0xEF);  // 479 / 2

    // h_mul 2 doubles the horizontal character clocks.
    TimingScale wide;
    wide.h_mul = 2;
    EXPECT_EQ(Compute(k640x480, wide).cr00, 0xC3);  // 100 * 2 - 5

    // A zero divisor counts as 1: the set equals the unscaled one.
    TimingScale zero;
    zero.h_div = 0;
    zero.v_div = 0;
    EXPECT_EQ(Bytes(Compute(k1280x1024, zero)), Bytes(Compute(k1280x1024)));
}

TEST(ComputeCrtcRegisters, SkewsAndWideRetrace) {
    TimingParams t = k640x480;
    t.disp_skew = 2;
    t.hor_skew = 7;  // only bits 0-1 are used
    t.h_sync = 400;  // 50 character clocks of retrace
    const CrtcRegisterSet r = Compute(t);
    EXPECT_EQ(r.cr03 & 0x60, 0x40);
    EXPECT_EQ(r.cr05 & 0x60, 0x60);
    EXPECT_EQ(r.cr5d & 0x20, 0x20);
}

TEST(WriteCrtcRegisters, WritesInRegisterOrderWithDelaysBeforeTheExtendedOnes) {
    RecordingMachine m;
    WriteCrtcRegisters(m.lib, Compute(k640x480));
    std::vector<std::uint8_t> order;
    for (const RegisterWrite& w : m.card.CrtcWrites()) order.push_back(w.index);
    const std::vector<std::uint8_t> expected = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                                                0x07, 0x08, 0x09, 0x10, 0x11, 0x12, 0x14,
                                                0x15, 0x16, 0x17, 0x18, 0x5D, 0x5E, 0x3B};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(m.card.crtc[0x3B], 0x5C);
    // One tick of delay before each of the last three: the model latches 15 times a tick.
    EXPECT_EQ(m.card.TimerLatches(), 3 * 15);
    const auto& log = m.card.log;
    const auto first_latch = std::find_if(log.begin(), log.end(), [](const Access& a) {
        return a.kind == AccessKind::kOut && a.port == 0x43;
    });
    const auto cr18 = std::find(log.begin(), log.end(), Access{AccessKind::kOut, 0x3D4, 0x18});
    EXPECT_LT(cr18, first_latch);
}

TEST(SetSyncPolarity, ReplacesBitsSixAndSevenOnly) {
    struct Case {
        std::int16_t h_pol, v_pol;
        std::uint8_t misc;
    };
    const Case cases[] = {{0, 0, 0x2F}, {1, 0, 0x6F}, {0, 1, 0xAF}, {1, 1, 0xEF}};
    for (const Case& c : cases) {
        RecordingMachine m;
        m.card.misc = 0xEF;
        TimingParams t = k640x480;
        t.h_sync_pol = c.h_pol;
        t.v_sync_pol = c.v_pol;
        SetSyncPolarity(m.lib, t);
        EXPECT_EQ(m.card.PortWrites(0x3C2), std::vector<std::uint8_t>{c.misc})
            << c.h_pol << c.v_pol;
    }
}

TEST(SetLinePitch, ProgramsStridesOffsetAndOverflowByDepth) {
    struct Case {
        std::uint16_t pixels, bpp;
        std::uint32_t stride;
        std::uint8_t cr13, cr51_bits45;
    };
    const Case cases[] = {
        {1024, 16, 0x08000800, 0x00, 1},                                   // 2048 bytes, offset 256
        {800, 24, 0x09600960, 0x2C, 1},                                    // 2400 bytes, offset 300
        {640, 8, 0x02800280, 0x50, 0},   {1280, 32, 0x14001400, 0x80, 2},  // 5120 bytes, offset 640
        {1024, 4, 0x00000000, 0x40, 0},  // (4 + 1) / 8 = 0 bytes per pixel
        {640, 15, 0x05000500, 0xA0, 0},
    };
    for (const Case& c : cases) {
        RecordingMachine m;
        m.SelectMode(c.pixels, 480, c.bpp);
        m.card.crtc[0x51] = 0xFF;
        SetLinePitch(m.lib, m.profile, c.pixels);
        const std::vector<MmioWrite> strides = {
            {0xA4E4, c.stride}, {0xA8E4, c.stride}, {0xACE4, c.stride}};
        EXPECT_EQ(m.card.MmioWrites(), strides) << c.pixels << "x" << c.bpp;
        EXPECT_EQ(m.card.crtc[0x13], c.cr13) << c.pixels << "x" << c.bpp;
        EXPECT_EQ(m.card.crtc[0x51], 0xCF | (c.cr51_bits45 << 4)) << c.pixels << "x" << c.bpp;
        EXPECT_EQ(m.profile.line_pitch, c.pixels);
    }
}

TEST(SetLinePitch, WritesTheStreamsStrideOnlyWhileStreamsAreOn) {
    for (const std::uint8_t cr67 : {0x0C, 0x04, 0x08, 0x00}) {
        RecordingMachine m;
        m.SelectMode(1024, 768, 16);
        m.card.crtc[0x67] = cr67;
        SetLinePitch(m.lib, m.profile, 1024);
        const bool written = m.card.mmio.count(0x81C8) != 0;
        EXPECT_EQ(written, cr67 == 0x0C) << int(cr67);
        if (written) {
            EXPECT_EQ(m.card.mmio[0x81C8], 2048u);
        }
    }
}

}  // namespace
}  // namespace vidsyn_test
