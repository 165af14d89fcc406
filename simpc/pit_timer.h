// Channel 2 of the PC's programmable interval timer, driven by virtual time.
//
// The counter runs at 1.193182 MHz from the moment its count is loaded while the gate (port
// 0x61 bit 0) is open. In mode 3 (square wave), the one the library uses, the counter loads
// the count N, counts down by 2 on every input clock and reloads when it reaches zero, which
// happens twice per period of N clocks; the output is high for the first half-period and low
// for the second. Modes 2 (rate generator: down by 1, reload at 1) and the one-shot modes
// (down by 1, wrapping) are modelled coarsely. Closing the gate stops the count; opening it
// again reloads the count, as the hardware does in modes 2 and 3.
// Ports: 0x43 control (channel 2 only; the other channels are not modelled), 0x42 counter
// (low/high byte order per the access mode, latch command 0x80), 0x61 gate and speaker.
#pragma once

#include <cstdint>

namespace simpc {

constexpr double kTimerInputHz = 1193182.0;

class PitTimer {
  public:
    void WriteControl(std::uint8_t value, std::uint64_t now_ns);
    void WriteCounter(std::uint8_t value, std::uint64_t now_ns);
    std::uint8_t ReadCounter(std::uint64_t now_ns);
    void WritePort61(std::uint8_t value, std::uint64_t now_ns);
    // Bits 0-1 as written, bit 4 the refresh toggle (every 15 us), bit 5 the channel 2 output.
    std::uint8_t ReadPort61(std::uint64_t now_ns) const;

    // The first point of virtual time after now_ns at which a mode 3 count reloads; now_ns
    // when the counter is not counting in mode 3.
    std::uint64_t NextReloadAfter(std::uint64_t now_ns) const;
    // The counter value that a latch at now_ns would take.
    std::uint16_t CountAt(std::uint64_t now_ns) const;
    bool OutputAt(std::uint64_t now_ns) const;
    // The count loaded last (0 stands for 65536), and the mode.
    std::uint32_t reload() const { return reload_; }
    std::uint8_t mode() const { return mode_; }
    bool gate() const { return port61_ & 0x01; }

    // Input clocks between two points of virtual time: ns * 1193182 / 10^9, exactly. Whole
    // seconds and the rest are scaled apart, so that no product leaves 64 bits and both
    // divisions are by constants (a multiplication each; this runs at every poll).
    static std::uint64_t ClocksBetween(std::uint64_t from_ns, std::uint64_t to_ns) {
        if (to_ns <= from_ns) return 0;
        const std::uint64_t ns = to_ns - from_ns;
        return ns / kNsPerSecond * kTimerClocksPerSecond +
               ns % kNsPerSecond * kTimerClocksPerSecond / kNsPerSecond;
    }
    static constexpr std::uint64_t kNsPerSecond = 1000000000;
    static constexpr std::uint64_t kTimerClocksPerSecond = 1193182;

  private:
    std::uint64_t ElapsedClocks(std::uint64_t now_ns) const;
    // The phase in the period of the count after clocks input clocks.
    std::uint64_t PhaseAt(std::uint64_t clocks) const;
    void ForgetReload() { known_reload_ns_ = kNoReload; }

    // The reload NextReloadAfter found last. A polling loop asks for the next reload and then
    // latches the count there, over and over: the latch at that reload, and the search for the
    // next one within the half period that it starts, are answered from it without dividing
    // by the count. Every change of count, mode or gate forgets it.
    static constexpr std::uint64_t kNoReload = ~std::uint64_t{0};
    mutable std::uint64_t known_reload_ns_ = kNoReload;
    mutable std::uint64_t known_reload_clocks_ = 0;
    mutable bool known_reload_halfway_ = false;  // it starts the second half of the period
    std::uint8_t NextByte(std::uint16_t value, bool* high_next);

    std::uint8_t access_ = 3;  // 1 low byte only, 2 high byte only, 3 low then high
    std::uint8_t mode_ = 3;
    std::uint32_t reload_ = 0x10000;
    bool counting_ = false;       // a count is loaded and the gate is open
    std::uint64_t start_ns_ = 0;  // when counting last started from the reload value
    std::uint16_t stopped_ = 0;   // the count while not counting
    bool write_high_next_ = false;
    std::uint8_t pending_low_ = 0;
    bool read_high_next_ = false;
    bool latched_ = false;
    std::uint16_t latch_ = 0;
    bool latch_high_next_ = false;
    std::uint8_t port61_ = 0;
};

}  // namespace simpc
