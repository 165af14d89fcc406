// Decoding the two-wire bus and the clock-synthesizer words from the aux port's line changes.
#include "simpc/aux_port.h"

namespace simpc {
namespace {

constexpr std::uint8_t kClockLine = 0x01;
constexpr std::uint8_t kDataLine = 0x02;
constexpr std::uint8_t kEnable = 0x10;

// Rising edges of a clock word: 5 unlock, 2 start, 24 data, 1 stop.
constexpr int kUnlockClocks = 5;
constexpr int kStartClocks = 2;
constexpr int kDataClocks = 24;
constexpr int kWordClocks = kUnlockClocks + kStartClocks + kDataClocks + 1;

}  // namespace

void AuxPort::Write(std::uint8_t value, std::uint64_t seq) {
    value_ = value;
    if (!recording_) return;
    const bool clock = value & kClockLine;
    const bool data = value & kDataLine;
    if (!(value & kEnable) && !in_word_) {
        in_word_ = true;
        word_clocks_ = 0;
        word_ = 0;
        word_ok_ = true;
        if (in_message_) EndMessage(seq);  // a word cuts a message short
    } else if (in_word_) {
        WordEdge(clock, data, seq);
    } else {
        BusEdge(clock, data, seq);
    }
    clock_ = clock;
    data_ = data;
}

void AuxPort::WordEdge(bool clock, bool data, std::uint64_t seq) {
    if (clock_ || !clock) return;  // only rising edges carry bits
    const int n = word_clocks_++;
    if (n < kUnlockClocks) {
        word_ok_ &= data;
    } else if (n < kUnlockClocks + kStartClocks) {
        word_ok_ &= !data;
    } else if (n < kUnlockClocks + kStartClocks + kDataClocks) {
        if (data) word_ |= 1u << (n - kUnlockClocks - kStartClocks);
    } else {
        word_ok_ &= data;
    }
    if (word_clocks_ == kWordClocks) {
        words_.push_back({word_, word_ok_, seq});
        in_word_ = false;
    }
}

void AuxPort::BusEdge(bool clock, bool data, std::uint64_t seq) {
    if (clock_ && clock && data_ && !data) {  // start, or a repeated start
        if (in_message_) EndMessage(seq);
        in_message_ = true;
        bytes_.clear();
        shift_ = 0;
        bits_ = 0;
        return;
    }
    if (clock_ && clock && !data_ && data) {  // stop
        if (in_message_) EndMessage(seq);
        return;
    }
    if (clock_ || !clock || !in_message_) return;  // bits count only on rising edges
    if (bits_ == 8) {                              // the acknowledge clock ends the byte
        bytes_.push_back(shift_);
        shift_ = 0;
        bits_ = 0;
        return;
    }
    shift_ = static_cast<std::uint8_t>(shift_ << 1 | (data ? 1 : 0));
    ++bits_;
}

void AuxPort::EndMessage(std::uint64_t seq) {
    in_message_ = false;
    if (bytes_.empty() && bits_ <= 1) return;  // a start and stop with nothing between
    BusMessage message;
    if (!bytes_.empty()) {
        message.address = bytes_.front();
        message.data.assign(bytes_.begin() + 1, bytes_.end());
    }
    message.dropped_bits = bits_;
    message.seq = seq;
    messages_.push_back(std::move(message));
}

}  // namespace simpc
