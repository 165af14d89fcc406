// Register access: indexed registers, unlock keys, delays, retrace waits and BIOS mode sets.
#include "vidsyn/hardware/register_access.h"

#include "vidsyn/hardware/ports.h"
#include "vidsyn/records/system_calls.h"

namespace vidsyn::hardware {

std::uint8_t ReadCrtc(LibraryState& lib, std::uint8_t index) {
    sys::OutByte(lib, kCrtcIndex, index);
    return sys::InByte(lib, kCrtcData);
}

void WriteCrtc(LibraryState& lib, std::uint8_t index, std::uint8_t value) {
    sys::OutByte(lib, kCrtcIndex, index);
    sys::OutByte(lib, kCrtcData, value);
}

std::uint8_t ReadSequencer(LibraryState& lib, std::uint8_t index) {
    sys::OutByte(lib, kSequencerIndex, index);
    return sys::InByte(lib, kSequencerData);
}

void WriteSequencer(LibraryState& lib, std::uint8_t index, std::uint8_t value) {
    sys::OutByte(lib, kSequencerIndex, index);
    sys::OutByte(lib, kSequencerData, value);
}

void WriteGraphics(LibraryState& lib, std::uint8_t index, std::uint8_t value) {
    sys::OutByte(lib, kGraphicsIndex, index);
    sys::OutByte(lib, kGraphicsData, value);
}

void WriteCrtcWord(LibraryState& lib, std::uint8_t index, std::uint8_t value) {
    sys::OutWord(lib, kCrtcIndex, static_cast<std::uint16_t>(index | (value << 8)));
}

void WriteSequencerWord(LibraryState& lib, std::uint8_t index, std::uint8_t value) {
    sys::OutWord(lib, kSequencerIndex, static_cast<std::uint16_t>(index | (value << 8)));
}

void ModifyCrtcIndexedTwice(LibraryState& lib, std::uint8_t index, std::uint8_t and_mask,
                            std::uint8_t or_mask) {
    sys::OutByte(lib, kCrtcIndex, index);
    sys::OutByte(lib, kCrtcIndex, index);
    const std::uint8_t old_value = sys::InByte(lib, kCrtcData);
    sys::OutByte(lib, kCrtcData, static_cast<std::uint8_t>((old_value & and_mask) | or_mask));
}

void SetDacPixelMask(LibraryState& lib, std::uint8_t mask) {
    sys::OutByte(lib, kDacPixelMask, mask);
}

// Channel 2 runs in mode 3 (square wave), whose counter counts down and reloads twice per
// period; each reload is seen as a reading that is not lower than the one before.
void TimerDelay(LibraryState& lib, std::uint16_t ticks) {
    const std::uint8_t gate = sys::InByte(lib, kTimerGatePort);
    // The gate opens with the speaker data bit cleared, so the speaker stays silent.
    sys::OutByte(lib, kTimerGatePort,
                 static_cast<std::uint8_t>((gate & ~kTimerSpeakerData) | kTimerGateOpen));
    sys::OutByte(lib, kTimerControl, kTimer2SquareWave);
    sys::OutByte(lib, kTimer2Counter, kTimerTickDivisor & 0xFF);
    sys::OutByte(lib, kTimer2Counter, kTimerTickDivisor >> 8);

    std::uint16_t remaining = static_cast<std::uint16_t>(2 * ticks);
    std::uint16_t previous = 0xFFFF;
    do {
        sys::OutByte(lib, kTimerControl, kTimer2Latch);
        const std::uint8_t low = sys::InByte(lib, kTimer2Counter);
        const std::uint8_t high = sys::InByte(lib, kTimer2Counter);
        const std::uint16_t value = static_cast<std::uint16_t>(low | (high << 8));
        // A reload seen on the very first reading of TimerDelay(0) must not wrap the count
        // to 65535 half periods (37 seconds): the count stops at 0.
        if (value >= previous && remaining != 0) --remaining;
        previous = value;
    } while (remaining != 0);
}

void UnlockExtendedCrtc(LibraryState& lib) {
    WriteCrtc(lib, kCr38Unlock, kCr38UnlockKey);
    WriteCrtc(lib, kCr39Unlock, kCr39UnlockKey);
}

void UnlockCrtcTiming(LibraryState& lib) {
    UnlockExtendedCrtc(lib);
    WriteCrtc(lib, kCr11RetraceEnd, ReadCrtc(lib, kCr11RetraceEnd) & ~kCr11Protect & 0xFF);
    WriteCrtc(lib, kCr35, ReadCrtc(lib, kCr35) & ~kCr35TimingLocks & 0xFF);
}

void WaitVerticalRetrace(LibraryState& lib) {
    std::uint32_t polls = 0;
    while ((sys::InByte(lib, kInputStatus1) & kVerticalRetraceBit) && ++polls < kRetracePollLimit) {
    }
    polls = 0;
    while (!(sys::InByte(lib, kInputStatus1) & kVerticalRetraceBit) &&
           ++polls < kRetracePollLimit) {
    }
}

void EnableMmioRegisters(LibraryState& lib) {
    ModifyCrtcIndexedTwice(lib, kCr53, static_cast<std::uint8_t>(~kCr53Cleared), kCr53MmioEnable);
}

void ScreenOff(LibraryState& lib) {
    WriteSequencer(lib, kSr01ClockingMode, ReadSequencer(lib, kSr01ClockingMode) | kSr01ScreenOff);
}

void ScreenOn(LibraryState& lib) {
    WriteSequencer(lib, kSr01ClockingMode,
                   ReadSequencer(lib, kSr01ClockingMode) & ~kSr01ScreenOff & 0xFF);
}

std::uint32_t ReadMmio32(LibraryState& lib, std::uint16_t offset) {
    return sys::ReadMmio32(lib, offset);
}

void WriteMmio32(LibraryState& lib, std::uint16_t offset, std::uint32_t value) {
    sys::WriteMmio32(lib, offset, value);
}

void SetBiosVideoMode(LibraryState& lib, std::int16_t mode) {
    UnlockCrtcTiming(lib);
    BiosRegisters registers;
    if (mode > 100) {
        registers.ax = 0x4F02;                                     // VESA set mode
        registers.bx = static_cast<std::uint16_t>(mode) | 0x8000;  // bit 15: keep memory
    } else {
        registers.ax = static_cast<std::uint16_t>(mode);  // function 00h, mode in AL
    }
    sys::Int10(lib, registers);
    UnlockCrtcTiming(lib);  // the BIOS may have locked the registers again
}

}  // namespace vidsyn::hardware
