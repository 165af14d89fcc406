// The card's auxiliary serial port at 0xE2 (bit 0 clock line, bit 1 data line, bit 4
// enable) and the two devices listening on it.
//
// Every write is fed to two decoders:
//   - the two-wire bus: a start (data falls while the clock is high), bits sampled on each
//     rising clock edge, most significant first, a ninth clock after every eight bits for
//     the acknowledge, and a stop (data rises while the clock is high). The bytes between a
//     start and a stop (or a repeated start) form one message: the address byte and the data
//     bytes. Bits left over at the stop (the stop's own clock pulse leaves one) are dropped
//     and counted in the message.
//   - the clock synthesizer: a write with the enable bit clear begins a programming word.
//     Sampled on the rising clock edges, the word is five unlock 1 bits, a start bit of two
//     0 clocks, 24 data bits from bit 0 up, and a stop 1 bit; each data bit is presented
//     inverted while the clock falls and true when it rises. A word whose unlock, start or
//     stop bits are wrong is recorded as malformed. While a word is being received the
//     two-wire decoder ignores the port, since the word's line changes would read as starts
//     and stops.
// A read returns the last value written (0x03, both lines high, before any write).
#pragma once

#include <cstdint>
#include <vector>

namespace simpc {

struct BusMessage {
    std::uint8_t address = 0;
    std::vector<std::uint8_t> data;
    int dropped_bits = 0;   // bits after the last whole byte, dropped at the stop
    std::uint64_t seq = 0;  // trace sequence number of the write that ended it
};

struct ClockWord {
    std::uint32_t word = 0;  // 24 bits as sent, bit 0 first
    bool well_formed = true;
    std::uint64_t seq = 0;
};

class AuxPort {
  public:
    void Write(std::uint8_t value, std::uint64_t seq);
    std::uint8_t Read() const { return value_; }

    const std::vector<BusMessage>& messages() const { return messages_; }
    const std::vector<ClockWord>& clock_words() const { return words_; }
    // Whether messages and words are recorded (the default). A host that never reads them
    // turns this off before the first write: the port then only keeps its value.
    void set_recording(bool on) { recording_ = on; }

  private:
    void BusEdge(bool clock, bool data, std::uint64_t seq);
    void WordEdge(bool clock, bool data, std::uint64_t seq);
    void EndMessage(std::uint64_t seq);

    std::uint8_t value_ = 0x03;
    bool recording_ = true;
    bool clock_ = true, data_ = true;

    // Two-wire bus.
    bool in_message_ = false;
    std::vector<std::uint8_t> bytes_;
    std::uint8_t shift_ = 0;
    int bits_ = 0;  // bits of the current byte; 8 means the acknowledge clock is next
    std::vector<BusMessage> messages_;

    // Clock word.
    bool in_word_ = false;
    int word_clocks_ = 0;  // rising edges seen in the current word
    std::uint32_t word_ = 0;
    bool word_ok_ = true;
    std::vector<ClockWord> words_;
};

}  // namespace simpc
