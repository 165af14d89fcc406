// The timer channel 2 model: counter values computed from virtual time.
#include "simpc/pit_timer.h"

namespace simpc {
namespace {
// The phase of clocks in a period of n: in 32 bits while the count fits them, as it does for
// the first hour of a count, since a 32-bit division is several times quicker.
std::uint64_t PhaseIn(std::uint64_t clocks, std::uint32_t n) {
    if (clocks <= UINT32_MAX) return static_cast<std::uint32_t>(clocks) % n;
    return clocks % n;
}
}  // namespace

std::uint64_t PitTimer::ElapsedClocks(std::uint64_t now_ns) const {
    return ClocksBetween(start_ns_, now_ns);
}

std::uint64_t PitTimer::PhaseAt(std::uint64_t clocks) const {
    if (known_reload_ns_ != kNoReload && clocks >= known_reload_clocks_) {
        const std::uint64_t first_half = (reload_ + 1) / 2;
        const std::uint64_t since = clocks - known_reload_clocks_;
        if (known_reload_halfway_ && since < reload_ - first_half) return first_half + since;
        if (!known_reload_halfway_ && since < first_half) return since;
    }
    return PhaseIn(clocks, reload_);
}

std::uint16_t PitTimer::CountAt(std::uint64_t now_ns) const {
    if (!counting_) return stopped_;
    const std::uint32_t n = reload_;
    // A count reloads to n, or to n - 1 when n is odd, at either half period's start.
    if (mode_ == 3 && now_ns == known_reload_ns_) return static_cast<std::uint16_t>(n & ~1u);
    const std::uint64_t clocks = ElapsedClocks(now_ns);
    if (mode_ == 3) {
        // Two half-periods; an odd count makes the first one a clock longer.
        const std::uint64_t first_half = (n + 1) / 2;
        const std::uint64_t phase = PhaseAt(clocks);
        const std::uint64_t in_half = phase < first_half ? phase : phase - first_half;
        return static_cast<std::uint16_t>((n & ~1u) - 2 * in_half);
    }
    if (mode_ == 2) return static_cast<std::uint16_t>(n - PhaseIn(clocks, n));
    return static_cast<std::uint16_t>(n - clocks);  // one-shot modes count on and wrap
}

std::uint64_t PitTimer::NextReloadAfter(std::uint64_t now_ns) const {
    if (!counting_ || mode_ != 3 || reload_ < 2) return now_ns;
    const std::uint64_t clocks = ElapsedClocks(now_ns);
    const std::uint64_t first_half = (reload_ + 1) / 2;
    const std::uint64_t phase = PhaseAt(clocks);
    const std::uint64_t next = clocks + (phase < first_half ? first_half - phase : reload_ - phase);
    // The first nanosecond at which `next` input clocks have elapsed: ceil(next * 10^9 /
    // 1193182), worked out per whole second of clocks as ClocksBetween does.
    const std::uint64_t offset =
        next / kTimerClocksPerSecond * kNsPerSecond +
        (next % kTimerClocksPerSecond * kNsPerSecond + kTimerClocksPerSecond - 1) /
            kTimerClocksPerSecond;
    if (start_ns_ + offset <= now_ns) return now_ns;
    // At that nanosecond exactly `next` clocks have elapsed: one clock is longer than 1 ns.
    known_reload_ns_ = start_ns_ + offset;
    known_reload_clocks_ = next;
    known_reload_halfway_ = phase < first_half;
    return known_reload_ns_;
}

bool PitTimer::OutputAt(std::uint64_t now_ns) const {
    if (!counting_) return true;
    if (mode_ != 3) return true;
    return PhaseIn(ElapsedClocks(now_ns), reload_) < (reload_ + 1) / 2;
}

void PitTimer::WriteControl(std::uint8_t value, std::uint64_t now_ns) {
    if ((value >> 6) != 2) return;  // channels 0 and 1 and read-back are not modelled
    const std::uint8_t access = (value >> 4) & 3;
    if (access == 0) {  // latch command: the first latch holds until it is read
        if (!latched_) {
            latch_ = CountAt(now_ns);
            latched_ = true;
            latch_high_next_ = false;
        }
        return;
    }
    stopped_ = CountAt(now_ns);
    ForgetReload();
    access_ = access;
    mode_ = (value >> 1) & 7;
    if (mode_ >= 6) mode_ -= 4;  // modes 6 and 7 are modes 2 and 3
    counting_ = false;           // a new mode waits for its count
    write_high_next_ = false;
    read_high_next_ = false;
    latched_ = false;
}

void PitTimer::WriteCounter(std::uint8_t value, std::uint64_t now_ns) {
    std::uint16_t count;
    if (access_ == 3 && !write_high_next_) {
        pending_low_ = value;
        write_high_next_ = true;
        return;
    }
    if (access_ == 3)
        count = static_cast<std::uint16_t>(pending_low_ | value << 8);
    else if (access_ == 1)
        count = value;
    else
        count = static_cast<std::uint16_t>(value << 8);
    write_high_next_ = false;
    ForgetReload();
    reload_ = count == 0 ? 0x10000 : count;
    stopped_ = static_cast<std::uint16_t>(reload_);
    counting_ = gate();
    start_ns_ = now_ns;
}

std::uint8_t PitTimer::NextByte(std::uint16_t value, bool* high_next) {
    if (access_ == 1) return static_cast<std::uint8_t>(value);
    if (access_ == 2) return static_cast<std::uint8_t>(value >> 8);
    const bool high = *high_next;
    *high_next = !high;
    return static_cast<std::uint8_t>(high ? value >> 8 : value);
}

std::uint8_t PitTimer::ReadCounter(std::uint64_t now_ns) {
    if (!latched_) return NextByte(CountAt(now_ns), &read_high_next_);
    const bool was_high = latch_high_next_;
    const std::uint8_t byte = NextByte(latch_, &latch_high_next_);
    if (access_ != 3 || was_high) latched_ = false;  // the whole latch has been read
    return byte;
}

void PitTimer::WritePort61(std::uint8_t value, std::uint64_t now_ns) {
    const bool was_open = gate();
    port61_ = value & 0x0F;
    if (was_open != gate()) ForgetReload();
    if (was_open && !gate()) {
        stopped_ = CountAt(now_ns);
        counting_ = false;
    } else if (!was_open && gate() && (mode_ == 2 || mode_ == 3)) {
        counting_ = true;  // a rising gate reloads the count
        start_ns_ = now_ns;
    }
}

std::uint8_t PitTimer::ReadPort61(std::uint64_t now_ns) const {
    const bool refresh = (now_ns / 15085) & 1;
    return static_cast<std::uint8_t>(port61_ | (refresh ? 0x10 : 0) |
                                     (OutputAt(now_ns) ? 0x20 : 0));
}

}  // namespace simpc
