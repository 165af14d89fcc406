// The recording platform's register model and in-memory files.
#include "tests/hardware/recording_platform.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace vidsyn_test {

namespace {

// With these two values a reload shows first at latch 8 (7 * 97 = 679 is still short of 680, 8 *
// 97 = 776 is past it) and again at latch 15. The latch counts expected by the TimerDelay tests
// follow from them, so changing either means recomputing those.
constexpr std::uint32_t kClocksPerLatch = 97;      // input clocks that pass between two latches
constexpr std::uint32_t kHalfPeriodClocks = 680;   // mode 3 reloads every 680 clocks
constexpr std::uint32_t kStatusReadsPerFrame = 8;  // retrace in the second half of each 8

std::string Upper(const char* text) {
    // toupper is undefined for negative values, hence the cast through unsigned char.
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::vector<RegisterWrite> RecordingPlatform::IndexedWrites(std::uint16_t index_port) const {
    std::vector<RegisterWrite> writes;
    // Replays the log with its own index latch, independent of the live one, so that a data byte
    // is paired with the index selected at that moment.
    std::uint8_t index = 0;
    for (const Access& a : log) {
        if (a.kind == AccessKind::kOutWord && a.port == index_port) {
            writes.push_back(
                {static_cast<std::uint8_t>(a.value), static_cast<std::uint8_t>(a.value >> 8)});
            // A word write also leaves its index selected, so a later lone data byte goes to the
            // same register.
            index = static_cast<std::uint8_t>(a.value);
        } else if (a.kind == AccessKind::kOut && a.port == index_port) {
            index = static_cast<std::uint8_t>(a.value);
        } else if (a.kind == AccessKind::kOut && a.port == index_port + 1) {
            writes.push_back({index, static_cast<std::uint8_t>(a.value)});
        }
    }
    return writes;
}

std::vector<MmioWrite> RecordingPlatform::MmioWrites() const {
    // Writes made with selector 0 appear here too, since they are logged even though the model
    // does not store them.
    std::vector<MmioWrite> writes;
    for (const Access& a : log)
        if (a.kind == AccessKind::kMmioWrite) writes.push_back({a.port, a.value});
    return writes;
}

std::vector<std::uint8_t> RecordingPlatform::PortWrites(std::uint16_t port) const {
    std::vector<std::uint8_t> writes;
    for (const Access& a : log)
        if (a.kind == AccessKind::kOut && a.port == port)
            writes.push_back(static_cast<std::uint8_t>(a.value));
    return writes;
}

int RecordingPlatform::CountReads(std::uint16_t port) const {
    return static_cast<int>(std::count_if(log.begin(), log.end(), [port](const Access& a) {
        return a.kind == AccessKind::kIn && a.port == port;
    }));
}

int RecordingPlatform::CountMmioReads() const {
    return static_cast<int>(std::count_if(
        log.begin(), log.end(), [](const Access& a) { return a.kind == AccessKind::kMmioRead; }));
}

int RecordingPlatform::TimerLatches() const {
    return static_cast<int>(std::count_if(log.begin(), log.end(), [](const Access& a) {
        return a.kind == AccessKind::kOut && a.port == 0x43 && a.value == 0x80;
    }));
}

int RecordingPlatform::RetraceWaits() const {
    int waits = 0;
    // Starting as if in retrace keeps a log that opens inside one from counting it: the bits 1, 0,
    // 1, 1, 0, 1 give two waits.
    bool previous = true;
    for (const Access& a : log) {
        if (a.kind != AccessKind::kIn || a.port != 0x3DA) continue;
        const bool retrace = (a.value & 0x08) != 0;
        if (retrace && !previous) ++waits;
        previous = retrace;
    }
    return waits;
}

bool RecordingPlatform::FirstWriteFollowsRetrace(AccessKind kind) const {
    for (std::size_t i = 1; i < log.size(); ++i) {
        if (log[i].kind != kind) continue;
        // Only the first write of the kind is judged; the function returns here whatever the
        // outcome, and gives false when there is no such write.
        return log[i - 1].kind == AccessKind::kIn && log[i - 1].port == 0x3DA &&
               log[i - 1].value == 0x08;
    }
    return false;
}

namespace {

// Counted in bytes written to the aux port: 15 ahead of the data, four per bit for 24 bits, and 3
// at the end, 114 in all.
constexpr std::size_t kClockWordLength = 15 + 24 * 4 + 3;

// The word of one clock-word sequence: each bit's third byte carries it on the data line.
std::uint32_t ClockWordOf(const std::vector<std::uint8_t>& wire, std::size_t start) {
    // Bits arrive lowest first: bit 0 is read from byte 17 of the sequence, bit 1 from byte 21,
    // bit 23 from byte 109.
    std::uint32_t word = 0;
    for (int bit = 0; bit < 24; ++bit)
        if (wire[start + 15 + 4 * bit + 2] & 0x02) word |= 1u << bit;
    return word;
}

}  // namespace

AuxTraffic RecordingPlatform::DecodeAux() const {
    const std::vector<std::uint8_t> wire = PortWrites(0xE2);
    AuxTraffic traffic;
    // Both lines count as idle high before the first byte, so a message may begin with the very
    // first write.
    bool clock = true, data = true, in_message = false;
    std::vector<std::uint8_t> bits;
    for (std::size_t i = 0; i < wire.size(); ++i) {
        // The whole length must still fit; a shorter tail is decoded as ordinary line changes
        // instead of being read past its end.
        if (!(wire[i] & 0x10) && i + kClockWordLength <= wire.size()) {  // no enable: a word
            traffic.clock_words.push_back(ClockWordOf(wire, i));
            traffic.order.push_back('w');
            // One less than the length, because the loop's own increment supplies the last step.
            i += kClockWordLength - 1;
            clock = data = true;
            continue;
        }
        const bool new_clock = wire[i] & 0x01, new_data = wire[i] & 0x02;
        // Data changing while the clock stays high marks a start or a stop. A second start without
        // a stop discards the bits gathered so far.
        if (clock && new_clock && data && !new_data) {  // start
            in_message = true;
            bits.clear();
        } else if (clock && new_clock && !data && new_data && in_message) {  // stop
            std::vector<std::uint8_t> bytes;
            // Nine bits per byte, highest first, the ninth being the acknowledge. The clock rise
            // leading into the stop is sampled as a bit as well, so two bytes leave 19 bits; the
            // incomplete group at the end is dropped.
            for (std::size_t b = 0; b + 9 <= bits.size(); b += 9) {
                std::uint8_t byte = 0;
                for (std::size_t k = 0; k < 8; ++k)
                    byte = static_cast<std::uint8_t>(byte << 1 | bits[b + k]);
                bytes.push_back(byte);
            }
            traffic.messages.push_back(bytes);
            traffic.order.push_back('m');
            in_message = false;
        } else if (!clock && new_clock && in_message) {  // a bit, sampled on the rising clock
            bits.push_back(new_data ? 1 : 0);
        }
        clock = new_clock;
        data = new_data;
    }
    return traffic;
}

std::uint8_t* RecordingPlatform::IndexedRegister(std::uint16_t data_port) {
    // Gives the cell that the current index selects, or null for other ports, which lets InByte
    // and OutByte go on to their port-specific branches.
    switch (data_port) {
        case 0x3D5:
            return &crtc[crtc_index_];
        case 0x3C5:
            return &sequencer[sequencer_index_];
        case 0x3CF:
            return &graphics[graphics_index_];
        default:
            return nullptr;
    }
}

std::uint8_t RecordingPlatform::InByte(std::uint16_t port) {
    // Ports without a model read as 0xFF, and the read is still logged.
    std::uint8_t value = 0xFF;
    if (std::uint8_t* reg = IndexedRegister(port)) {
        value = *reg;
    } else if (port == 0x3CC) {
        value = misc;
    } else if (port == 0xE2) {
        value = static_cast<std::uint8_t>(aux_read | aux_lines_);
    } else if (port == 0x3DA) {
        // Status reads 0 to 3 of each frame are outside the retrace, 4 to 7 inside. The counter
        // does not advance while retrace_never is set.
        const bool in_retrace =
            !retrace_never && (status_reads_++ % kStatusReadsPerFrame) >= kStatusReadsPerFrame / 2;
        value = in_retrace ? 0x08 : 0x00;
    } else if (port == 0x42) {
        // A latched count is read low byte first: 1166 (0x048E) gives 0x8E, then 0x04.
        value = static_cast<std::uint8_t>(latched_high_next_ ? latched_ >> 8 : latched_);
        latched_high_next_ = !latched_high_next_;
    } else if (port == 0x61) {
        value = 0x30;
    }
    log.push_back({AccessKind::kIn, port, value});
    return value;
}

void RecordingPlatform::OutByte(std::uint16_t port, std::uint8_t value) {
    log.push_back({AccessKind::kOut, port, value});
    if (std::uint8_t* reg = IndexedRegister(port)) {
        *reg = value;
    } else if (port == 0x3D4) {
        crtc_index_ = value;
    } else if (port == 0x3C4) {
        sequencer_index_ = value;
    } else if (port == 0x3CE) {
        graphics_index_ = value;
    } else if (port == 0x3C2) {
        misc = value;
    } else if (port == 0xE2) {
        aux_lines_ = value & 0x13;
    } else if (port == 0x43 && value == 0xB6) {
        // Loading restarts the count. The reload bytes sent to port 0x42 are only logged; the
        // model's period is fixed.
        timer_clock_ = 0;
    } else if (port == 0x43 && value == 0x80) {
        // Mode 3 counts 1360 down by 2 per clock and reloads every half period.
        timer_clock_ += kClocksPerLatch;
        // The 7th latch after loading reads 1360 - 2 * 679 = 2 and the 8th reads 1360 - 2 * 96 =
        // 1168; that rise is what reveals a reload.
        latched_ = timer_absent
                       ? 0xFFFF
                       : static_cast<std::uint16_t>(1360 - 2 * (timer_clock_ % kHalfPeriodClocks));
        // Each latch starts again at the low byte, even if the previous count was only half read.
        latched_high_next_ = false;
    }
}

void RecordingPlatform::OutWord(std::uint16_t port, std::uint16_t value) {
    log.push_back({AccessKind::kOutWord, port, value});
    // The low byte is the index and the high byte the data, as two byte writes to adjacent ports
    // would deliver them.
    const std::uint8_t index = static_cast<std::uint8_t>(value);
    const std::uint8_t data = static_cast<std::uint8_t>(value >> 8);
    if (port == 0x3D4) {
        crtc_index_ = index;
        crtc[index] = data;
    } else if (port == 0x3C4) {
        sequencer_index_ = index;
        sequencer[index] = data;
    }
}

std::uint32_t RecordingPlatform::ReadMmio32(std::uint16_t selector, std::uint16_t offset) {
    const auto it = mmio.find(offset);
    // Selector 0 reads as all ones, whereas a register never written reads as 0 through a valid
    // selector.
    const std::uint32_t value = selector == 0 ? 0xFFFFFFFFu : (it == mmio.end() ? 0u : it->second);
    log.push_back({AccessKind::kMmioRead, offset, value});
    return value;
}

void RecordingPlatform::WriteMmio32(std::uint16_t selector, std::uint16_t offset,
                                    std::uint32_t value) {
    log.push_back({AccessKind::kMmioWrite, offset, value});
    if (selector != 0) mmio[offset] = value;
}

void RecordingPlatform::Int10(vidsyn::BiosRegisters& registers) {
    // The registers are left unchanged, so the caller gets back what it passed in; the log keeps
    // only AX and bios_calls the full set.
    log.push_back({AccessKind::kInt10, 0x10, registers.ax});
    bios_calls.push_back(registers);
}

vidsyn::HFILE RecordingPlatform::Lopen(const char* path, std::uint16_t /*mode*/) {
    // Keys in files must be upper case, because only the requested path is converted.
    const auto it = files.find(Upper(path));
    if (it == files.end()) return vidsyn::HFILE_ERROR;
    const vidsyn::HFILE handle = next_handle_++;
    // The handle holds its own copy of the contents, so later changes to files do not reach it.
    open_files_[handle] = {it->second, 0};
    return handle;
}

std::uint16_t RecordingPlatform::Lread(vidsyn::HFILE file, void* buffer, std::uint16_t count) {
    const auto it = open_files_.find(file);
    if (it == open_files_.end()) return vidsyn::kLreadError;
    OpenFile& f = it->second;
    // Clamping the position keeps the unsigned subtraction from wrapping after a seek past the
    // end; such a read returns 0 bytes. Near the end the read is short: 4 bytes asked at position
    // 8 of 10 give 2.
    const std::size_t n =
        std::min<std::size_t>(count, f.contents.size() - std::min(f.position, f.contents.size()));
    std::memcpy(buffer, f.contents.data() + f.position, n);
    f.position += n;
    return static_cast<std::uint16_t>(n);
}

std::int32_t RecordingPlatform::Llseek(vidsyn::HFILE file, std::int32_t offset,
                                       std::int16_t origin) {
    const auto it = open_files_.find(file);
    if (it == open_files_.end()) return -1;
    OpenFile& f = it->second;
    const std::int64_t base = origin == vidsyn::SEEK_FROM_START ? 0
                              : origin == vidsyn::SEEK_FROM_CURRENT
                                  ? static_cast<std::int64_t>(f.position)
                                  : static_cast<std::int64_t>(f.contents.size());
    // A target before the start is refused and leaves the position as it was, while one past the
    // end is accepted.
    if (base + offset < 0) return -1;
    f.position = static_cast<std::size_t>(base + offset);
    return static_cast<std::int32_t>(f.position);
}

vidsyn::HFILE RecordingPlatform::Lclose(vidsyn::HFILE file) {
    // erase returns how many entries it removed, so closing an unknown or already closed handle
    // reports an error.
    return open_files_.erase(file) ? 0 : vidsyn::HFILE_ERROR;
}

RecordingMachine::RecordingMachine() {
    // The library state points at the card inside this same object, so the machine has to outlive
    // every use of lib.
    lib.platform = &card;
    lib.resources.mmio_selector = 0x1234;
    std::strcpy(profile.card_file, "card021A.ini");
    profile.card_id = 0x021A;
    profile.pll = 988;
    profile.dac_type = 988;
    SelectMode(640, 480, 8);
}

void RecordingMachine::SelectMode(std::uint16_t width, std::uint16_t height, std::uint16_t bpp) {
    vidsyn::ModeEntry& row = profile.modes[0];
    row.width = width;
    row.height = height;
    row.bpp = bpp;
    std::snprintf(row.name, sizeof row.name, "%u,%u,%u", width, height, bpp);
    profile.modes[1].width = 0;
    profile.mode_count = 1;
    profile.cur_mode = 0;
    profile.cur_width = width;
    profile.cur_height = height;
    profile.cur_bpp = bpp;
}

}  // namespace vidsyn_test
