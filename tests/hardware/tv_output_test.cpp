// The TV step at the end of a mode set and of leaving the accelerated modes, and the fixed
// register resets of the mode sequence.
#include <gtest/gtest.h>

#include "tests/hardware/recording_platform.h"
#include "vidsyn/hardware/mode_programming.h"

namespace vidsyn_test {
namespace {

using namespace vidsyn::hardware;
using Bytes = std::vector<std::uint8_t>;

// Checks the TV step, the return from the accelerated modes and the fixed register resets by what
// they send to a recording machine. The serial traffic is decoded from the recorded accesses into
// clock words and bus messages, along with the order in which they were sent. The norm and the
// card id in the profile decide what is sent. The last test reuses one machine for three resets
// and empties the log between them.
TEST(ConfigureTvOutput, ClockWordsAndBusMessagesByNormAndCard) {
    struct Case {
        std::uint16_t tv_norm;
        std::int16_t card_id;
        std::vector<std::uint32_t> words;
        std::vector<Bytes> messages;
        // 'm' is a bus message and 'w' a clock word. On cards with messages, the clock words must
        // fall between the first message and the second.
        std::vector<char> order;
        int cr5c;  // -1: not written
    };
    // The three words of a norm differ only by steps of 0x200000, and they must arrive in this
    // order.
    const std::vector<std::uint32_t> pal = {0x01A92A, 0x21A92A, 0x41A92A};
    const std::vector<std::uint32_t> ntsc = {0x05FD3F, 0x25FD3F, 0x45FD3F};
    // Card 0x021A gets the clock words but no messages and no CR5C write. Norm 0 sends no clock
    // words; on a card with messages it sends just the 0xFF message and leaves CR5C at 0.
    const Case cases[] = {
        {1, 0x021B, pal, {{0x40, 0xFF}, {0x40, 0x00}}, {'m', 'w', 'w', 'w', 'm'}, 0x03},
        {2, 0x001A, ntsc, {{0x40, 0xFF}, {0x40, 0x02}}, {'m', 'w', 'w', 'w', 'm'}, 0x03},
        {3, 0x011A, ntsc, {{0x40, 0xFF}, {0x40, 0x00}}, {'m', 'w', 'w', 'w', 'm'}, 0x03},
        {1, 0x021A, pal, {}, {'w', 'w', 'w'}, -1},
        {2, 0x041B, ntsc, {{0x40, 0xFF}, {0x40, 0x02}}, {'m', 'w', 'w', 'w', 'm'}, 0x03},
        {0, 0x041B, {}, {{0x40, 0xFF}}, {'m'}, 0x00},
        {0, 0x021A, {}, {}, {}, -1},
    };
    for (const Case& c : cases) {
        RecordingMachine m;
        m.profile.tv_norm = c.tv_norm;
        m.profile.card_id = c.card_id;
        ConfigureTvOutput(m.lib, m.profile);
        const AuxTraffic aux = m.card.DecodeAux();
        EXPECT_EQ(aux.clock_words, c.words) << c.tv_norm << " " << c.card_id;
        EXPECT_EQ(aux.messages, c.messages) << c.tv_norm << " " << c.card_id;
        EXPECT_EQ(aux.order, c.order) << c.tv_norm << " " << c.card_id;
        // Held as an int so that -1 can stand apart from 0x00, which is a value the norm 0 row
        // really expects.
        int cr5c = -1;
        std::vector<std::uint8_t> cr5c_writes;
        for (const RegisterWrite& w : m.card.CrtcWrites()) {
            if (w.index == 0x5C) cr5c_writes.push_back(w.value);
        }
        if (!cr5c_writes.empty()) cr5c = cr5c_writes.back();
        EXPECT_EQ(cr5c, c.cr5c) << c.tv_norm << " " << c.card_id;
        if (c.cr5c == 0x03) {
            // CR5C has to pass through 0x00 before it reaches 0x03, which the last value alone
            // would not show.
            EXPECT_EQ(cr5c_writes, (Bytes{0x00, 0x03}));
        }
        // Always: the unlock keys, then SR0D and SR09 cleared.
        const std::vector<RegisterWrite> sr = m.card.SequencerWrites();
        // Stops here if there are too few writes, because the next lines index the list.
        ASSERT_GE(sr.size(), 3u);
        EXPECT_EQ(sr[0], (RegisterWrite{0x08, 0x06}));
        EXPECT_EQ(sr[1], (RegisterWrite{0x0D, 0x00}));
        EXPECT_EQ(sr[2], (RegisterWrite{0x09, 0x00}));
        EXPECT_EQ(m.card.sequencer[0x1C], HasAuxBusDevice(c.card_id) ? 0x02 : 0x00);
    }
}

TEST(LeaveEnhancedMode, ClearsTheTvNormAndLeavesTheScreenOff) {
    RecordingMachine m;
    m.profile.tv_norm = 1;
    m.profile.card_id = 0x021B;
    m.SetCardFile("[REGDEF]\r\nstreams=0\r\n");
    m.card.crtc[0x67] = 0x03;  // streams off
    LeaveEnhancedMode(m.lib, m.profile);
    EXPECT_EQ(m.profile.tv_norm, 0);
    // Bit 5 of SR01 is the VGA screen-off bit.
    EXPECT_EQ(m.card.sequencer[0x01] & 0x20, 0x20);
    EXPECT_TRUE(m.card.MmioWrites().empty()) << "streams off: registers untouched";
    // CR67 bits 4-7 went to 0101 and back to 0, keeping the low bits.
    std::vector<std::uint8_t> cr67;
    for (const RegisterWrite& w : m.card.CrtcWrites()) {
        if (w.index == 0x67) cr67.push_back(w.value);
    }
    EXPECT_EQ(cr67, (Bytes{0x53, 0x03}));
    const AuxTraffic aux = m.card.DecodeAux();
    EXPECT_TRUE(aux.clock_words.empty());
    // The same traffic as for norm 0 above, although the profile held norm 1 when the call began.
    EXPECT_EQ(aux.messages, (std::vector<Bytes>{{0x40, 0xFF}}));
    // Port 0x3C6 is the palette's pixel mask; 0xFF lets all bits of a pixel through.
    EXPECT_EQ(m.card.PortWrites(0x3C6), Bytes{0xFF});
}

TEST(ModeSequenceResets, GraphicsAttributeAndControlPulse) {
    RecordingMachine m;
    ResetGraphicsController(m.lib);
    const std::vector<RegisterWrite> gr = {{0, 0}, {1, 0}, {2, 0},    {3, 0},   {4, 0},
                                           {5, 0}, {6, 5}, {7, 0x0F}, {8, 0xFF}};
    EXPECT_EQ(m.card.GraphicsWrites(), gr);
    EXPECT_EQ(m.card.log.back(), (Access{AccessKind::kOut, 0x3CE, 0x00})) << "index rests at 0";

    m.card.log.clear();
    ResetAttributeController(m.lib);
    // Reading 0x3DA makes the VGA take the next write to 0x3C0 as an index. Without it, indexes
    // and values could be swapped.
    EXPECT_EQ(m.card.log.front(), (Access{AccessKind::kIn, 0x3DA, 0x00}));
    // Index and value alternate on the one port. The closing 0x20 is an index with the bit that
    // gives the palette back to the display.
    EXPECT_EQ(m.card.PortWrites(0x3C0),
              (Bytes{0x10, 0x01, 0x11, 0x00, 0x12, 0x0F, 0x13, 0x00, 0x14, 0x00, 0x20}));

    m.card.log.clear();
    ControlRegisterPulse(m.lib);
    EXPECT_EQ(m.card.MmioWrites(), (std::vector<MmioWrite>{{0x8504, 0x8000}, {0x8504, 0x4000}}));
}

}  // namespace
}  // namespace vidsyn_test
