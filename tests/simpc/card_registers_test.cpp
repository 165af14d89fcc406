// The simulated card's register file: locks, the attribute flip-flop, word writes, the
// memory-mapped window, the clock synthesizer and the timing decoder.
#include <gtest/gtest.h>

#include "tests/support/machine_folder.h"
#include "vidsyn/vidsyn.h"

namespace {
using vidsyn_test::MachineFolder;

// Drives the simulated card through port and memory-mapped accesses and compares its raw register
// arrays, counters, clocks and decoded timing with worked-out values. A machine is loaded from a
// folder before each test, so registers and counters start afresh. The helpers send an index and
// then its data byte to the CRTC or sequencer port pair, so a value meets the card's locks on its
// way. Tests that want extended registers to take a value write the keys first, and the result is
// read from the arrays directly.
class CardTest : public ::testing::Test {
  protected:
    void SetUp() override { pc = folder.Load(); }
    void Cr(std::uint8_t index, std::uint8_t value) {
        pc->OutByte(0x3D4, index);
        pc->OutByte(0x3D5, value);
    }
    void Sr(std::uint8_t index, std::uint8_t value) {
        pc->OutByte(0x3C4, index);
        pc->OutByte(0x3C5, value);
    }
    // CR35 is left alone here, so a caller coming from a locked state clears it afterwards. While
    // CR35 bit 4 is set, the last write still clears CR11 bit 7 but cannot change bits 0-3.
    void UnlockAll() {
        Cr(0x38, 0x48);
        Cr(0x39, 0xA5);
        Sr(0x08, 0x06);
        Cr(0x11, 0x0E);  // CR11 bit 7 clear: CR00-CR07 writable
    }

    MachineFolder folder;
    std::unique_ptr<simpc::SimulatedPc> pc;
};

TEST_F(CardTest, ExtendedRegistersNeedTheirKeys) {
    struct Step {
        const char* what;
        bool crtc;  // CR or SR
        std::uint8_t index, value;
        bool taken;
    };
    // The rows run in order on one machine, and a key written by one row decides what later rows
    // expect. Each CR5D row brings a different value, so a write that slipped through a lock would
    // show.
    const Step steps[] = {
        {"CR5D before any key", true, 0x5D, 0x11, false},
        {"first CRTC key", true, 0x38, 0x48, true},
        {"CR5D with one key only", true, 0x5D, 0x22, false},
        {"second CRTC key", true, 0x39, 0xA5, true},
        {"CR5D unlocked", true, 0x5D, 0x33, true},
        {"CR13 is a VGA register", true, 0x13, 0x50, true},
        {"SR09 before the key", false, 0x09, 0x01, false},
        {"SR01 is a VGA register", false, 0x01, 0x01, true},
        {"sequencer key", false, 0x08, 0x06, true},
        {"SR09 unlocked", false, 0x09, 0x02, true},
        {"CRTC key withdrawn", true, 0x38, 0x00, true},
        {"CR5D locked again", true, 0x5D, 0x44, false},
    };
    int expected_locked = 0;
    for (const Step& s : steps) {
        auto& array = s.crtc ? pc->card().cr : pc->card().sr;
        const std::uint8_t before = array[s.index];
        s.crtc ? Cr(s.index, s.value) : Sr(s.index, s.value);
        expected_locked += !s.taken;
        EXPECT_EQ(array[s.index], s.taken ? s.value : before) << s.what;
        EXPECT_EQ(pc->counters().locked_writes(), expected_locked) << s.what;
    }
}

// CR11 bit 7 and CR35 bits 4 and 5 lock bits of the timing registers: the locked bits keep
// their value, the others are written, and a write is counted when a locked bit would change.
TEST_F(CardTest, TimingLocksKeepTheirBitsAndPassTheRest) {
    // Names the counter that the write must raise. When both locks cover a register, as for CR00
    // with CR11=0x80 and CR35=0x30, only the CR11 one counts.
    enum Counted { kNone, kProtect, kTiming };
    const struct {
        const char* what;
        // The register under test starts at 0 (CR11 starts at cr11), so after shows which bits got
        // in: 0xFF to CR07 gives 0x10, while 0x10 alone changes no locked bit and is not counted.
        std::uint8_t cr11, cr35, index, value, after;
        Counted counted;
    } cases[] = {
        {"CR11 protects CR00", 0x80, 0x00, 0x00, 0x12, 0x00, kProtect},
        {"CR11 protects CR06", 0x80, 0x00, 0x06, 0x12, 0x00, kProtect},
        {"CR07 bit 4 gets through", 0x80, 0x00, 0x07, 0xFF, 0x10, kProtect},
        {"CR07 bit 4 alone", 0x80, 0x00, 0x07, 0x10, 0x10, kNone},
        {"CR08 is not protected", 0x80, 0x00, 0x08, 0x05, 0x05, kNone},
        {"CR11 can clear its own bit 7", 0x8E, 0x00, 0x11, 0x0E, 0x0E, kNone},
        {"CR35 bit 5 locks CR05", 0x00, 0x20, 0x05, 0x33, 0x00, kTiming},
        {"CR35 bit 5 leaves CR06", 0x00, 0x20, 0x06, 0x33, 0x33, kNone},
        {"CR35 bit 4 locks CR06", 0x00, 0x10, 0x06, 0x33, 0x00, kTiming},
        {"CR35 bit 4 locks CR09", 0x00, 0x10, 0x09, 0x33, 0x00, kTiming},
        {"CR35 bit 4 locks CR16", 0x00, 0x10, 0x16, 0x33, 0x00, kTiming},
        {"CR35 bit 4 leaves CR00", 0x00, 0x10, 0x00, 0x33, 0x33, kNone},
        {"CR35 bit 4 leaves CR14", 0x00, 0x10, 0x14, 0x33, 0x33, kNone},
        {"CR11 bit 7 clears under CR35 bit 4", 0x8E, 0x10, 0x11, 0x0E, 0x0E, kNone},
        {"CR11 bits 0-3 stay under CR35 bit 4", 0x8E, 0x10, 0x11, 0x05, 0x0E, kTiming},
        {"both locks on CR00", 0x80, 0x30, 0x00, 0x12, 0x00, kProtect},
        {"CR13 under every lock", 0x80, 0x30, 0x13, 0x44, 0x44, kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UnlockAll();
        Cr(0x35, 0x00);
        if (c.index != 0x11) Cr(c.index, 0x00);
        // CR11 goes before CR35, because CR35 bit 4 would freeze CR11 bits 0-3 and the row's start
        // value would not arrive.
        Cr(0x11, c.cr11);
        Cr(0x35, c.cr35);
        // Taken after the setup, which can raise the counters itself: after a row with CR11=0x80
        // and CR35=0x30, the 0x0E from UnlockAll tries to change locked bits.
        const simpc::CardCounters before = pc->counters();
        Cr(c.index, c.value);
        EXPECT_EQ(pc->card().cr[c.index], c.after);
        EXPECT_EQ(pc->counters().locked_crtc_protect - before.locked_crtc_protect,
                  c.counted == kProtect ? 1 : 0);
        EXPECT_EQ(pc->counters().locked_crtc_timing - before.locked_crtc_timing,
                  c.counted == kTiming ? 1 : 0);
    }
}

// Clearing CR11 bit 7 and then CR35 bits 4-5, as a timing unlock does, opens CR00-CR07 even
// when CR35 locked the vertical registers at the time.
TEST_F(CardTest, TimingUnlockInEitherLockStateOpensCr00) {
    UnlockAll();
    Cr(0x11, 0x8E);
    Cr(0x35, 0x30);
    // 0x8E & 0x7F is 0x0E. CR35 bit 4 still holds the low four bits, but they are written back
    // unchanged, and bit 7 is not held by that lock.
    Cr(0x11, pc->card().cr[0x11] & 0x7F);
    Cr(0x35, pc->card().cr[0x35] & 0xCF);
    Cr(0x00, 0x12);
    EXPECT_EQ(pc->card().cr[0x00], 0x12);
    EXPECT_EQ(pc->card().cr[0x11], 0x0E);
}

TEST_F(CardTest, WordWritesCarryIndexAndValue) {
    pc->OutWord(0x3D4, 0x4838);
    pc->OutWord(0x3D4, 0xA539);
    pc->OutWord(0x3C4, 0x0608);
    pc->OutWord(0x3C4, 0x7710);
    pc->OutWord(0x3CE, 0x0F05);
    EXPECT_EQ(pc->card().cr[0x39], 0xA5);
    EXPECT_EQ(pc->card().sr[0x10], 0x77);
    EXPECT_EQ(pc->card().gr[0x05], 0x0F);
    EXPECT_EQ(pc->counters().locked_writes(), 0);
    pc->OutWord(0x3C4, 0x0008);  // withdraws the key
    // The data is refused, yet index 0x10 is selected, so the word read below returns 0x10 in its
    // low byte and the old 0x77 in its high byte.
    pc->OutWord(0x3C4, 0x1110);
    EXPECT_EQ(pc->card().sr[0x10], 0x77);
    EXPECT_EQ(pc->InWord(0x3C4), 0x7710);  // index and data read back as one word
}

TEST_F(CardTest, ReadingInputStatus1ResetsTheAttributeFlipFlop) {
    pc->InByte(0x3DA);
    pc->OutByte(0x3C0, 0x10);  // index
    pc->OutByte(0x3C0, 0x41);  // data
    pc->OutByte(0x3C0, 0x11);  // index again
    EXPECT_EQ(pc->card().ar[0x10], 0x41);
    pc->InByte(0x3DA);         // back to index before the data came
    // 0x32 is 0x20 plus index 0x12. Without the reset it would be taken as data for AR11, which is
    // why AR11 is expected to stay 0.
    pc->OutByte(0x3C0, 0x32);  // index 0x12 with the palette source bit
    pc->OutByte(0x3C0, 0x55);
    EXPECT_EQ(pc->card().ar[0x12], 0x55);
    EXPECT_EQ(pc->card().ar[0x11], 0x00);
    EXPECT_EQ(pc->InByte(0x3C0), 0x32);
    EXPECT_EQ(pc->InByte(0x3C1), 0x55);
}

TEST_F(CardTest, MiscDacMaskAndUnknownPorts) {
    pc->OutByte(0x3C2, 0xEF);
    EXPECT_EQ(pc->InByte(0x3CC), 0xEF);
    pc->OutByte(0x3C6, 0x00);
    EXPECT_EQ(pc->card().dac_mask, 0x00);
    EXPECT_EQ(pc->InByte(0x3C6), 0x00);
    EXPECT_EQ(pc->counters().unknown_port_accesses, 0);
    EXPECT_EQ(pc->InByte(0x3B5), 0xFF);  // monochrome addresses are not decoded
    pc->OutByte(0x300, 1);
    EXPECT_EQ(pc->counters().unknown_port_accesses, 2);
}

TEST_F(CardTest, MmioAnswersOnlyTheCardsSelectorAtWholeRegisters) {
    const std::uint16_t selector = pc->mmio_selector();
    ASSERT_NE(selector, 0);
    pc->WriteMmio32(selector, 0x8504, 0x8000);
    EXPECT_EQ(pc->ReadMmio32(selector, 0x8504), 0x8000u);
    EXPECT_EQ(pc->ReadMmio32(selector, 0x8180), 0u);  // never written
    // Two wrong selectors and one offset that is no multiple of four (0x8506 leaves 2). Each is
    // written once and read once, which gives 4 selector refusals and 2 misaligned ones.
    const struct {
        std::uint16_t selector, offset;
    } refused[] = {
        {0, 0x8504}, {static_cast<std::uint16_t>(selector + 8), 0x8504}, {selector, 0x8506}};
    for (const auto& r : refused) {
        pc->WriteMmio32(r.selector, r.offset, 0x1234);
        EXPECT_EQ(pc->ReadMmio32(r.selector, r.offset), 0xFFFFFFFFu);
    }
    EXPECT_EQ(pc->mmio().at(0x8504), 0x8000u);
    EXPECT_EQ(pc->mmio().size(), 1u);
    EXPECT_EQ(pc->counters().bad_selector_accesses, 4);
    EXPECT_EQ(pc->counters().misaligned_mmio_accesses, 2);

    folder.Write("machine.ini", "[card]\nselector=0x0127\n");
    EXPECT_EQ(folder.Load()->mmio_selector(), 0x0127);
}

TEST_F(CardTest, ClocksLatchThroughSr15AndFollowTheMiscSelect) {
    EXPECT_NEAR(*pc->clocks().dot_mhz, 28.322, 1e-9);  // text mode: misc bits 2-3 = 01
    Sr(0x08, 0x06);
    // M and N are stored less 2: 0x5A is 90, so M = 92. In SR12, 0x25 has 5 in its low five bits,
    // so N = 7, and 1 above them, so R = 1 halves the result: 14.31818 * 92 / (7 * 2), about 94.09
    // MHz.
    Sr(0x13, 0x5A);                        // M = 92
    Sr(0x12, 0x25);                        // N = 7, R = 1
    Sr(0x11, 0x3F);                        // M = 65
    Sr(0x10, 0x03);                        // N = 5, R = 0
    EXPECT_FALSE(pc->clocks().pixel_mhz);  // not latched yet
    Sr(0x15, 0x01);
    EXPECT_FALSE(pc->clocks().pixel_mhz);
    Sr(0x15, 0x03);
    EXPECT_NEAR(*pc->clocks().pixel_mhz, 14.31818 * 92 / 14, 1e-9);
    EXPECT_NEAR(*pc->clocks().memory_mhz, 14.31818 * 65 / 5, 1e-9);
    Sr(0x13, 0x00);  // no effect until the next latch
    EXPECT_NEAR(*pc->clocks().pixel_mhz, 14.31818 * 92 / 14, 1e-9);

    // Bits 2-3 choose the clock: 0x63 has 00, 0x67 has 01, 0x6F has 11 for the latched pixel
    // clock, and 0x6B has 10, which yields no dot clock.
    const struct {
        std::uint8_t misc;
        double mhz;  // 0: no clock known
    } selects[] = {{0x63, 25.175}, {0x67, 28.322}, {0x6F, 14.31818 * 92 / 14}, {0x6B, 0}};
    for (const auto& s : selects) {
        pc->OutByte(0x3C2, s.misc);
        const auto dot = pc->clocks().dot_mhz;
        if (s.mhz == 0)
            EXPECT_FALSE(dot) << std::hex << int(s.misc);
        else
            EXPECT_NEAR(dot.value_or(0), s.mhz, 1e-9) << std::hex << int(s.misc);
    }
}

TEST_F(CardTest, TimingDecoderRebuildsTheSplitFields) {
    UnlockAll();
    // The CRT registers of 640 x 480 (800/640/16/96 and 525/480/10/2).
    const std::pair<std::uint8_t, std::uint8_t> set[] = {
        {0x00, 0x5F}, {0x01, 0x4F}, {0x02, 0x50}, {0x03, 0x1F}, {0x04, 0x52}, {0x05, 0x1E},
        {0x06, 0x0B}, {0x07, 0x3E}, {0x08, 0x00}, {0x09, 0x40}, {0x10, 0xEA}, {0x11, 0x0C},
        {0x12, 0xDF}, {0x15, 0xDF}, {0x16, 0x0B}, {0x17, 0xA3}, {0x5D, 0x00}, {0x5E, 0x00}};
    for (auto [index, value] : set) Cr(index, value);
    simpc::CrtcTiming t = pc->crtc_timing();
    // CR00 is 95, plus 5 makes 100 characters of 8 pixels, or 800. CR06 holds 11, CR07 bit 5 adds
    // 512, plus 2 makes 525 lines. A retrace end is stored as low bits only: CR05 gives 30 against
    // 82 mod 32 = 18, so the pulse is 12 characters, or 96 pixels, from 656 to 752.
    EXPECT_EQ(t.Describe(),
              "CR00..CR18 encode 800 x 525 total, 640 x 480 shown, h retrace 656-752, v retrace "
              "490-492");
    EXPECT_EQ(t.v_blank_start, 479);

    Cr(0x5D, 0x31);  // total bit 8, retrace start bit 8, retrace 32 characters longer
    Cr(0x5E, 0x13);  // total, display end and retrace start bit 10
    Cr(0x17, 0xA7);  // lines counted in pairs
    t = pc->crtc_timing();
    EXPECT_EQ(t.h_total_px(), 800 + 256 * 8);
    EXPECT_EQ(t.h_retrace_start_px(), 656 + 256 * 8);
    EXPECT_EQ(t.h_retrace_end_px() - t.h_retrace_start_px(), 96 + 256);
    // Bit 10 adds 1024 lines before the doubling that CR17 bit 2 asks for: (525 + 1024) * 2 =
    // 3098.
    EXPECT_EQ(t.v_total, (525 + 1024) * 2);
    EXPECT_EQ(t.v_display, (480 + 1024) * 2);
    EXPECT_EQ(t.v_retrace_start, (490 + 1024) * 2);
}

TEST_F(CardTest, BiosSetsModesAndAnswersTheSignatureWhenAsked) {
    UnlockAll();
    Cr(0x00, 0x99);
    Cr(0x5D, 0x07);
    vidsyn::BiosRegisters regs;
    regs.ax = 0x0003;
    pc->Int10(regs);
    EXPECT_EQ(pc->card().cr[0x00], 0x5F);  // back to the text mode state
    EXPECT_EQ(pc->card().cr[0x38], 0x00);  // keys withdrawn
    EXPECT_EQ(pc->card().sr[0x08], 0x00);
    EXPECT_EQ(pc->card().cr[0x5D], 0x07);  // extended registers keep their values
    EXPECT_EQ(regs.ax, 0x0003);

    regs = {};
    regs.ax = 0x4F02;
    regs.bx = 0x8065;
    pc->Int10(regs);
    EXPECT_EQ(regs.ax, 0x004F);

    regs = {};
    regs.ax = 0x4F80;
    pc->Int10(regs);
    EXPECT_EQ(regs.ax, 0x4F80);  // no signature on this machine
    // The unanswered call is logged too. Entries hold the registers as they came in, so entry 1
    // still has its BX although regs has been cleared since.
    ASSERT_EQ(pc->bios_calls().size(), 3u);
    EXPECT_EQ(pc->bios_calls()[1].in.bx, 0x8065);

    folder.Write("machine.ini", "[bios]\nsignature=yes\n");
    pc = folder.Load();
    regs = {};
    regs.ax = 0x4F80;
    pc->Int10(regs);
    EXPECT_EQ(regs.ax, VIDSYN_SIGNATURE_LOW);
    EXPECT_EQ(regs.dx, VIDSYN_SIGNATURE_HIGH);
}

}  // namespace
