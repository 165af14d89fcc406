// The aux port at 0xE2: clock words for the serial synthesizer and the two-wire bus bytes,
// checked as the byte sequences the port receives.
#include "vidsyn/hardware/aux_port.h"

#include <gtest/gtest.h>

#include "tests/hardware/recording_platform.h"

namespace vidsyn_test {
namespace {

using namespace vidsyn::hardware;
using Bytes = std::vector<std::uint8_t>;

// Reads the 24-bit word back from a clock-word sequence, checking the framing and that every
// bit is shown inverted with the clock falling and then true with the clock rising.
std::uint32_t DecodeClockWord(const Bytes& wire) {
    const Bytes preamble = {0x02, 0x12, 0x13, 0x12, 0x13, 0x12, 0x13, 0x12,
                            0x13, 0x12, 0x13, 0x10, 0x11, 0x10, 0x11};
    const Bytes stop = {0x13, 0x12, 0x13};
    EXPECT_EQ(wire.size(), preamble.size() + 24 * 4 + stop.size());
    if (wire.size() != preamble.size() + 24 * 4 + stop.size()) return 0;
    EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 15), preamble);
    EXPECT_EQ(Bytes(wire.end() - 3, wire.end()), stop);
    const Bytes one = {0x11, 0x10, 0x12, 0x13};
    const Bytes zero = {0x13, 0x12, 0x10, 0x11};
    std::uint32_t word = 0;
    for (int bit = 0; bit < 24; ++bit) {
        const Bytes group(wire.begin() + 15 + 4 * bit, wire.begin() + 19 + 4 * bit);
        if (group == one) {
            word |= 1u << bit;
        } else {
            EXPECT_EQ(group, zero) << "bit " << bit;
        }
    }
    return word;
}

TEST(SendClockWord, SelectSetsTheRegisterBitsAndBitsAbove23AreDropped) {
    struct Case {
        std::uint32_t word;
        std::uint16_t select;
        std::uint32_t on_wire;
    };
    const Case cases[] = {{0x01A92A, 0, 0x01A92A},   {0x01A92A, 1, 0x21A92A},
                          {0x01A92A, 2, 0x41A92A},   {0x05FD3F, 2, 0x45FD3F},
                          {0xFF01A92A, 0, 0x01A92A}, {0x01A92A, 3, 0x01A92A}};
    for (const Case& c : cases) {
        RecordingMachine m;
        m.card.aux_read = 0xEC;  // other bits set: the sender does not read them back
        SendClockWord(m.lib, c.word, c.select);
        EXPECT_EQ(DecodeClockWord(m.card.PortWrites(0xE2)), c.on_wire)
            << std::hex << c.word << " select " << c.select;
        EXPECT_EQ(m.card.CountReads(0xE2), 0);
        EXPECT_EQ(m.card.TimerLatches(), 0) << "no delays between the writes";
    }
}

TEST(AuxBus, SendByteShiftsMostSignificantFirstThenClocksTheAcknowledge) {
    RecordingMachine m;
    m.card.aux_read = 0xEC;  // bits 2, 3, 5, 6, 7 set: kept as read
    AuxBusSendByte(m.lib, 0x40);
    Bytes lines;
    for (std::uint8_t value : m.card.PortWrites(0xE2)) {
        EXPECT_EQ(value & 0xFC, 0xFC) << "enable set, other bits kept";
        lines.push_back(value & 0x03);
    }
    const Bytes expected = {0, 1, 0, 2, 3, 2, 0, 1, 0, 0, 1, 0, 0,
                            1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 3, 2};
    EXPECT_EQ(lines, expected);
}

TEST(AuxBus, StartAndStopConditions) {
    RecordingMachine m;
    AuxBusStart(m.lib);
    AuxBusStop(m.lib);
    const Bytes expected = {0x12, 0x13, 0x11, 0x10, 0x10, 0x11, 0x13, 0x12, 0x13};
    EXPECT_EQ(m.card.PortWrites(0xE2), expected);
    EXPECT_EQ(m.card.CountReads(0xE2), 9) << "every line change reads the port first";
}

}  // namespace
}  // namespace vidsyn_test
