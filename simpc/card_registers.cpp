// Port decoding and the locks of the simulated card's register file.
#include "simpc/card_registers.h"

#include <algorithm>

namespace simpc {
namespace {

// The 80 x 25 colour text mode (mode 03h) of a VGA.
constexpr std::uint8_t kTextSequencer[] = {0x03, 0x00, 0x03, 0x00, 0x02};
constexpr std::uint8_t kTextCrtc[] = {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00,
                                      0x4F, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                      0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
constexpr std::uint8_t kTextGraphics[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF};
constexpr std::uint8_t kTextAttribute[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14,
                                           0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D,
                                           0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00};
constexpr std::uint8_t kTextMisc = 0x67;  // colour addressing, 28.322 MHz clock

constexpr std::uint8_t kCr11Protect = 0x80;         // CR11 bit 7: CR00-CR07 protected
constexpr std::uint8_t kCr35VerticalLock = 0x10;    // CR35 bit 4: vertical timing locked
constexpr std::uint8_t kCr35HorizontalLock = 0x20;  // CR35 bit 5: horizontal timing locked
constexpr std::uint8_t kSr15LatchClocks = 0x03;     // SR15 bits 0-1: latch both clocks

bool IsExtendedCrtc(std::uint8_t index) {
    return index >= 0x19 && index != 0x38 && index != 0x39;
}

// The CRT controller's write locks: while a lock is on, the bits locked_bits of the
// registers first..last keep their value; the other bits of the write go through.
enum class CrtcLock { kProtect, kHorizontal, kVertical };
struct CrtcLockRule {
    CrtcLock lock;
    std::uint8_t first, last;
    std::uint8_t locked_bits;
};
constexpr CrtcLockRule kCrtcLockRules[] = {
    {CrtcLock::kProtect, 0x00, 0x06, 0xFF},
    {CrtcLock::kProtect, 0x07, 0x07, 0xEF},  // CR07 bit 4 (line compare bit 8) stays writable
    {CrtcLock::kHorizontal, 0x00, 0x05, 0xFF},
    {CrtcLock::kVertical, 0x06, 0x07, 0xFF},
    {CrtcLock::kVertical, 0x09, 0x09, 0xFF},
    {CrtcLock::kVertical, 0x10, 0x10, 0xFF},
    {CrtcLock::kVertical, 0x11, 0x11, 0x0F},  // vertical retrace end; bits 4-7 stay writable
    {CrtcLock::kVertical, 0x12, 0x12, 0xFF},
    {CrtcLock::kVertical, 0x15, 0x16, 0xFF},
};

bool LockIsOn(CrtcLock lock, const std::array<std::uint8_t, 256>& cr) {
    switch (lock) {
        case CrtcLock::kProtect:
            return cr[0x11] & kCr11Protect;
        case CrtcLock::kHorizontal:
            return cr[0x35] & kCr35HorizontalLock;
        case CrtcLock::kVertical:
            return cr[0x35] & kCr35VerticalLock;
    }
    return false;
}

}  // namespace

void CardRegisters::ResetToTextMode() {
    std::copy(std::begin(kTextSequencer), std::end(kTextSequencer), sr.begin());
    std::copy(std::begin(kTextCrtc), std::end(kTextCrtc), cr.begin());
    std::copy(std::begin(kTextGraphics), std::end(kTextGraphics), gr.begin());
    std::copy(std::begin(kTextAttribute), std::end(kTextAttribute), ar.begin());
    cr[0x38] = cr[0x39] = 0;
    sr[0x08] = 0;
    misc = kTextMisc;
    dac_mask = 0xFF;
    ar_data_next_ = false;
    ar_index = 0x20;  // palette address source set: the picture is on
}

bool CardRegisters::WriteSequencer(std::uint8_t value) {
    const std::uint8_t index = sr_index;
    if (index >= 0x09 && !ExtendedSequencerUnlocked()) {
        ++counters.locked_extended_sequencer;
        return false;
    }
    sr[index] = value;
    if (index == 0x15 && (value & kSr15LatchClocks) == kSr15LatchClocks)
        latched_clocks = ClockLatch{sr[0x10], sr[0x11], sr[0x12], sr[0x13]};
    return true;
}

bool CardRegisters::WriteCrtc(std::uint8_t value) {
    const std::uint8_t index = cr_index;
    if (IsExtendedCrtc(index) && !ExtendedCrtcUnlocked()) {
        ++counters.locked_extended_crtc;
        return false;
    }
    // A write is refused (and counted once, under the first lock that held a bit) when it
    // would change a locked bit; its writable bits are taken all the same.
    const std::uint8_t old = cr[index];
    std::uint8_t locked = 0;
    int* refused_by = nullptr;
    for (const CrtcLockRule& rule : kCrtcLockRules) {
        if (index < rule.first || index > rule.last || !LockIsOn(rule.lock, cr)) continue;
        locked |= rule.locked_bits;
        if (refused_by == nullptr && ((old ^ value) & rule.locked_bits))
            refused_by = rule.lock == CrtcLock::kProtect ? &counters.locked_crtc_protect
                                                         : &counters.locked_crtc_timing;
    }
    cr[index] = static_cast<std::uint8_t>((old & locked) | (value & ~locked));
    if (refused_by == nullptr) return true;
    ++*refused_by;
    return false;
}

void CardRegisters::WriteAttribute(std::uint8_t value) {
    if (!ar_data_next_)
        ar_index = value & 0x3F;  // bits 0-4 the register, bit 5 palette address source
    else
        ar[ar_index & 0x1F] = value;
    ar_data_next_ = !ar_data_next_;
}

bool CardRegisters::Write(std::uint16_t port, std::uint8_t value, bool* ignored) {
    bool taken = true;
    switch (port) {
        case 0x3C0:
            WriteAttribute(value);
            break;
        case 0x3C2:
            misc = value;
            break;
        case 0x3C4:
            sr_index = value;
            break;
        case 0x3C5:
            taken = WriteSequencer(value);
            break;
        case 0x3C6:
            dac_mask = value;
            break;
        case 0x3CE:
            gr_index = value;
            break;
        case 0x3CF:
            gr[gr_index] = value;
            break;
        case 0x3D4:
            cr_index = value;
            break;
        case 0x3D5:
            taken = WriteCrtc(value);
            break;
        case 0x3DA:
            feature_control = value;
            break;
        default:
            return false;
    }
    if (ignored) *ignored = !taken;
    return true;
}

bool CardRegisters::Read(std::uint16_t port, std::uint8_t status1, std::uint8_t* value) {
    switch (port) {
        case 0x3C0:
            *value = ar_index;
            break;
        case 0x3C1:
            *value = ar[ar_index & 0x1F];
            break;
        case 0x3C2:
            *value = 0x00;
            break;  // input status 0
        case 0x3C4:
            *value = sr_index;
            break;
        case 0x3C5:
            *value = sr[sr_index];
            break;
        case 0x3C6:
            *value = dac_mask;
            break;
        case 0x3CA:
            *value = feature_control;
            break;
        case 0x3CC:
            *value = misc;
            break;
        case 0x3CE:
            *value = gr_index;
            break;
        case 0x3CF:
            *value = gr[gr_index];
            break;
        case 0x3D4:
            *value = cr_index;
            break;
        case 0x3D5:
            *value = cr[cr_index];
            break;
        case 0x3DA:
            *value = status1;
            ar_data_next_ = false;  // reading input status 1 resets the attribute flip-flop
            break;
        default:
            return false;
    }
    return true;
}

std::uint8_t CardRegisters::CurrentIndex(std::uint16_t port) const {
    switch (port) {
        case 0x3C0:
        case 0x3C1:
            return ar_index & 0x1F;
        case 0x3C5:
            return sr_index;
        case 0x3CF:
            return gr_index;
        case 0x3D5:
            return cr_index;
        default:
            return 0;
    }
}

}  // namespace simpc
