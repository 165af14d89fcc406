// The aux port's two decoders, fed by the line sequences the library sends.
#include <gtest/gtest.h>

#include "tests/support/machine_folder.h"

namespace {
using vidsyn_test::MachineFolder;

// The library's two-wire bus and clock-word senders, written out here as the card sees them.
class AuxSender {
  public:
    explicit AuxSender(simpc::SimulatedPc& pc) : pc_(pc) {}

    // Lets simulated time pass in small steps between line changes, without going through the
    // library's own timer.
    void Delay(int ticks) {
        for (int i = 0; i < ticks; ++i) pc_.AdvanceTime(1140);  // the timer is not under test
    }
    // Bit 0 is the clock and bit 1 the data line. The port is read first so that the other bits
    // keep their values, and bit 4 is set with each write.
    void SetLines(std::uint8_t lines) {
        pc_.OutByte(0xE2, static_cast<std::uint8_t>((pc_.InByte(0xE2) & 0xFC) | lines | 0x10));
        Delay(1);
    }
    // Both lines go high, then data falls while the clock is high (3 to 1), which marks a start on
    // a two-wire bus. The last step pulls the clock low, ready for the first bit.
    void Start() {
        for (std::uint8_t l : {2, 3, 1, 0}) SetLines(l);
    }
    // Data rises while the clock is high (1 to 3), which marks the stop. The steps after it leave
    // both lines high, the idle state.
    void Stop() {
        for (std::uint8_t l : {0, 1, 3, 2, 3}) SetLines(l);
    }
    // Data is put on the line while the clock is low and held through the pulse: a 1 gives 2, 3, 2
    // and a 0 gives 0, 1, 0. A change during the high phase would read as a start or a stop.
    void SendBit(int bit) {
        SetLines(static_cast<std::uint8_t>(bit * 2));
        SetLines(static_cast<std::uint8_t>(bit * 2 + 1));
        SetLines(static_cast<std::uint8_t>(bit * 2));
    }
    // Sends the highest bit first, then a ninth clock with data high, the slot in which a receiver
    // acknowledges.
    void SendByte(std::uint8_t byte) {
        for (int b = 7; b >= 0; --b) SendBit((byte >> b) & 1);
        SetLines(3);
        Delay(5);
        SetLines(2);
    }
    // Select 1 or 2 sets bit 21 or 22 of the word; 0 sends the word as it is.
    void SendClockWord(std::uint32_t word, int select) {
        if (select == 1) word |= 1u << 21;
        if (select == 2) word |= 1u << 22;
        pc_.OutByte(0xE2, 0x02);
        // The unlock sequence: five clocks with data high, then two with data low.
        for (int i = 0; i < 5; ++i) Out({0x12, 0x13});
        Out({0x10, 0x11, 0x10, 0x11});
        // The lowest bit goes first. Each bit is sent twice, inverted at the falling clock edge
        // and true at the rising one.
        for (int i = 0; i < 24; ++i) {
            const int b = (word >> i) & 1, n = 1 - b;
            Out({static_cast<std::uint8_t>(0x11 | n * 2), static_cast<std::uint8_t>(0x10 | n * 2),
                 static_cast<std::uint8_t>(0x10 | b * 2), static_cast<std::uint8_t>(0x11 | b * 2)});
        }
        // One closing clock with data high. Together that makes 5 + 2 + 24 + 1 = 32 rising edges
        // for a word.
        Out({0x13, 0x12, 0x13});
    }

  private:
    // Writes the bytes as given, with no read of the port and no delay, unlike SetLines.
    void Out(std::initializer_list<std::uint8_t> values) {
        for (std::uint8_t v : values) pc_.OutByte(0xE2, v);
    }
    simpc::SimulatedPc& pc_;
};

TEST(AuxPortTest, BusMessagesDecodeAddressAndData) {
    MachineFolder folder;
    auto pc = folder.Load();
    AuxSender aux(*pc);
    aux.Start();
    aux.SendByte(0x40);
    aux.Stop();
    aux.Start();
    aux.SendByte(0x88);
    aux.SendByte(0x01);
    aux.SendByte(0xFE);
    aux.Start();  // a repeated start ends the message
    aux.SendByte(0x89);
    aux.Stop();
    const auto& m = pc->bus_messages();
    // The first byte after a start is the address and the rest is data, so 0x40 alone gives a
    // message without data, and the repeated start splits off 0x89 as a third one.
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].address, 0x40);
    EXPECT_TRUE(m[0].data.empty());
    EXPECT_EQ(m[1].address, 0x88);
    EXPECT_EQ(m[1].data, (std::vector<std::uint8_t>{0x01, 0xFE}));
    EXPECT_EQ(m[2].address, 0x89);
}

TEST(AuxPortTest, ClockWordsRoundTripAndStayInOrderWithBusMessages) {
    MachineFolder folder;
    auto pc = folder.Load();
    AuxSender aux(*pc);
    aux.SendClockWord(0x01A92A, 1);
    aux.Start();
    aux.SendByte(0x40);
    aux.Stop();
    aux.SendClockWord(0x01A92A, 2);
    aux.SendClockWord(0xFFFFFF, 0);
    const auto& words = pc->clock_words();
    ASSERT_EQ(words.size(), 3u);
    // 0x01A92A with bit 21 added is 0x21A92A; with bit 22 it is 0x41A92A.
    EXPECT_EQ(words[0].word, 0x21A92Au);
    EXPECT_EQ(words[1].word, 0x41A92Au);
    EXPECT_EQ(words[2].word, 0xFFFFFFu);
    EXPECT_TRUE(words[0].well_formed && words[1].well_formed && words[2].well_formed);
    ASSERT_EQ(pc->bus_messages().size(), 1u);  // the words' line changes are no bus traffic
    EXPECT_EQ(pc->bus_messages()[0].address, 0x40);
    // Words and bus messages are kept in separate lists but numbered from one sequence, so their
    // order on the port can be checked across the two.
    EXPECT_LT(words[0].seq, pc->bus_messages()[0].seq);
    EXPECT_LT(pc->bus_messages()[0].seq, words[1].seq);
}

TEST(AuxPortTest, AWordWithWrongUnlockBitsIsMalformed) {
    MachineFolder folder;
    auto pc = folder.Load();
    pc->OutByte(0xE2, 0x02);
    // 32 clocks are as many as a whole word takes, so the decoder completes one and records it.
    // The five high unlock clocks are missing, and therefore it is marked as not well formed.
    for (int i = 0; i < 32; ++i) {  // every clock with data low
        pc->OutByte(0xE2, 0x10);
        pc->OutByte(0xE2, 0x11);
    }
    ASSERT_EQ(pc->clock_words().size(), 1u);
    EXPECT_FALSE(pc->clock_words()[0].well_formed);
}

}  // namespace
