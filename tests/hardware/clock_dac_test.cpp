// Pixel clock, DAC and memory clock values from the card file, and the handler tables.
#include "vidsyn/hardware/clock_dac.h"

#include <gtest/gtest.h>

#include "tests/hardware/recording_platform.h"

namespace vidsyn_test {
namespace {

using namespace vidsyn::hardware;

// An empty lines argument still yields the section header, followed by a blank line, so a test can
// have a section that exists but holds no key.
std::string Section(const std::string& name, const std::string& lines) {
    return "[" + name + "]\r\n" + lines + "\r\n";
}

// The first item of the pll list is the clock figure and is not written. The four numbers after it
// go to SR13, SR12, SR15 and SR18 in that order. SR15 is written twice, the second time with bits
// 0 and 1 set: 0x10 is followed by 0x13.
TEST(ProgramPixelClock, WritesTheModesValuesAfterTheClockFigure) {
    struct Case {
        const char* pll;
        std::vector<RegisterWrite> writes;
    };
    const Case cases[] = {
        {"25.175,0x42,0x1A,0x00,0x00",
         {{0x08, 0x06}, {0x13, 0x42}, {0x12, 0x1A}, {0x15, 0x00}, {0x15, 0x03}, {0x18, 0x00}}},
        {"65.000,0x74,0x2B,0x10,0x02",
         {{0x08, 0x06}, {0x13, 0x74}, {0x12, 0x2B}, {0x15, 0x10}, {0x15, 0x13}, {0x18, 0x02}}},
        // A short list writes 0 for each missing number; wide numbers are cut to 8 bits.
        {"25.175,0x142",
         {{0x08, 0x06}, {0x13, 0x42}, {0x12, 0x00}, {0x15, 0x00}, {0x15, 0x03}, {0x18, 0x00}}},
    };
    for (const Case& c : cases) {
        RecordingMachine m;
        // Bits 2 and 3 start clear, so the expected 0x2F (0x23 | 0x0C) shows both that they get
        // set and that the other bits are kept.
        m.card.misc = 0x23;
        m.SetCardFile(Section("640,480,8", std::string("pll=") + c.pll));
        EXPECT_EQ(ProgramPixelClock(m.lib, m.profile), 0) << c.pll;
        EXPECT_EQ(m.card.SequencerWrites(), c.writes) << c.pll;
        EXPECT_EQ(m.card.PortWrites(0x3C2), std::vector<std::uint8_t>{0x2F}) << "clock select";
        // The settling delay of 250 ticks lies between SR15 and SR18.
        const auto& log = m.card.log;
        const auto sr18 = std::find(log.begin(), log.end(), Access{AccessKind::kOut, 0x3C4, 0x18});
        // Only latches logged before SR18 is selected are counted, so a delay placed after that
        // write would not satisfy the check. The bound of 3250 is a minimum, not an exact count.
        const auto latches = std::count(log.begin(), sr18, Access{AccessKind::kOut, 0x43, 0x80});
        EXPECT_GT(latches, 250 * 13) << c.pll;
    }
}

// Both sections hold valid values, so the result 1 in the loop can come only from the synthesizer
// number. One machine serves all the calls, so a single check of the log covers them.
TEST(ProgramPixelClock, UnknownSynthesizerOrMissingKey) {
    RecordingMachine m;
    m.SetCardFile(Section("640,480,8", "pll=25.175,0x42,0x1A,0x00,0x00") +
                  Section("MCFG", "default=0x6B,0x2B,0x00,0x00"));
    for (const std::uint16_t pll : {1, 0, 0xFFFF}) {
        m.profile.pll = pll;
        EXPECT_EQ(ProgramPixelClock(m.lib, m.profile), 1) << pll;
        EXPECT_EQ(ProgramMemoryClock(m.lib, m.profile), 1) << pll;
    }
    EXPECT_TRUE(m.card.log.empty()) << "nothing written for an unknown synthesizer";

    m.profile.pll = 325;
    m.SelectMode(800, 600, 8);  // no mode section: nothing to write, not an error
    EXPECT_EQ(ProgramPixelClock(m.lib, m.profile), 0);
    EXPECT_TRUE(m.card.log.empty());
}

// Unlike a mode's pll list, this one has no leading clock figure: its first number already goes to
// SR11, the second to SR10.
TEST(ProgramMemoryClock, WritesTheDefaultValuesFromTheStart) {
    RecordingMachine m;
    m.SetCardFile(Section("MCFG", "default=0x6B,0x2B,0x00,0x01"));
    EXPECT_EQ(ProgramMemoryClock(m.lib, m.profile), 0);
    const std::vector<RegisterWrite> expected = {{0x08, 0x06}, {0x11, 0x6B}, {0x10, 0x2B},
                                                 {0x15, 0x00}, {0x15, 0x03}, {0x18, 0x01}};
    EXPECT_EQ(m.card.SequencerWrites(), expected);

    // A missing default key is an error here, whereas a missing mode section leaves
    // ProgramPixelClock returning 0.
    RecordingMachine none;
    none.SetCardFile(Section("MCFG", "other=1"));
    EXPECT_EQ(ProgramMemoryClock(none.lib, none.profile), 1);
    EXPECT_TRUE(none.card.log.empty());
}

// The [CARD] number replaces dac_type even when it is unknown and the call fails: 999 is stored,
// and text that is no number leaves 0xFFFF. In both cases the depth's value is not written. The
// key matches in either letter case.
TEST(ProgramDac, DepthThenModeValueAndTheCardsDacType) {
    struct Case {
        const char* card_dac;  // the [CARD] line
        const char* depth_dac;
        const char* mode_dac;
        std::int16_t result;
        std::uint16_t dac_type;
        std::vector<std::uint8_t> sr0b;
    };
    const Case cases[] = {
        {"DAC=988", "DAC=0x10", "DAC=0x30", 0, 988, {0x10, 0x30}},  // the mode's value last
        {"dac=325", "", "", 0, 325, {}},
        {"DAC=325", "", "DAC=0x2", 0, 325, {0x02}},
        {"", "DAC=0x10", "", 0, 988, {0x10}},  // dac_type kept from the profile
        {"DAC=999", "DAC=0x10", "", 1, 999, {}},
        {"DAC=none", "DAC=0x10", "", 1, 0xFFFF, {}},
    };
    for (const Case& c : cases) {
        RecordingMachine m;
        // A known type to begin with lets the case without a [CARD] value succeed on the profile's
        // own number.
        m.profile.dac_type = 988;
        m.SetCardFile(Section("CARD", c.card_dac) + Section("8BPP", c.depth_dac) +
                      Section("640,480,8", c.mode_dac));
        EXPECT_EQ(ProgramDac(m.lib, m.profile), c.result) << c.card_dac;
        EXPECT_EQ(m.profile.dac_type, c.dac_type) << c.card_dac;
        std::vector<std::uint8_t> sr0b;
        for (const RegisterWrite& w : m.card.SequencerWrites()) {
            if (w.index == 0x0B) sr0b.push_back(w.value);
        }
        EXPECT_EQ(sr0b, c.sr0b) << c.card_dac;
        // Two sequencer writes for each SR0B value leave no room for others, and a failed call
        // must make none.
        EXPECT_EQ(m.card.SequencerWrites().size(), 2 * c.sr0b.size()) << "SR08 unlock each";
    }
}

// An identifier missing from a table yields a null entry, so callers have to test the result
// before using it.
TEST(HandlerTables, HoldTheTwoKnownIdentifiers) {
    for (const HandlerEntry* table :
         {DacHandlerTable, PixelClockHandlerTable, MemoryClockHandlerTable}) {
        EXPECT_NE(FindHandler(table, 325), nullptr);
        EXPECT_NE(FindHandler(table, 988), nullptr);
        EXPECT_EQ(FindHandler(table, 0), nullptr);
        EXPECT_EQ(FindHandler(table, 1), nullptr);
    }
}

}  // namespace
}  // namespace vidsyn_test
