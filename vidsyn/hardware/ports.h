// I/O ports, register indexes and memory-mapped offsets of the card as the library uses them.
// Register names: CRxx is CRT controller index xx, SRxx sequencer index xx, GRxx graphics
// controller index xx (all hexadecimal).
#pragma once

#include <cstdint>

namespace vidsyn::hardware {

// --- VGA-compatible ports; the CRT controller is always reached at its colour addresses.
constexpr std::uint16_t kSequencerIndex = 0x3C4;
constexpr std::uint16_t kSequencerData = 0x3C5;
constexpr std::uint16_t kCrtcIndex = 0x3D4;
constexpr std::uint16_t kCrtcData = 0x3D5;
constexpr std::uint16_t kGraphicsIndex = 0x3CE;
constexpr std::uint16_t kGraphicsData = 0x3CF;
constexpr std::uint16_t kAttributePort = 0x3C0;  // index and data, alternating
constexpr std::uint16_t kMiscOutputWrite = 0x3C2;
constexpr std::uint16_t kMiscOutputRead = 0x3CC;
constexpr std::uint16_t kInputStatus1 = 0x3DA;      // reading it resets the attribute flip-flop
constexpr std::uint8_t kVerticalRetraceBit = 0x08;  // input status 1 bit 3
constexpr std::uint16_t kDacPixelMask = 0x3C6;
constexpr std::uint8_t kDacMaskBlank = 0x00;  // the picture goes black
constexpr std::uint8_t kDacMaskShow = 0xFF;

// --- PC timer channel 2 and its gate, used only as a delay clock.
constexpr std::uint16_t kTimer2Counter = 0x42;
constexpr std::uint16_t kTimerControl = 0x43;
constexpr std::uint16_t kTimerGatePort = 0x61;

// --- The auxiliary serial port: bit 0 clock line, bit 1 data line, bit 4 enable.
constexpr std::uint16_t kAuxPort = 0xE2;
constexpr std::uint8_t kAuxClock = 0x01;
constexpr std::uint8_t kAuxData = 0x02;
constexpr std::uint8_t kAuxEnable = 0x10;

// --- Sequencer registers.
constexpr std::uint8_t kSr01ClockingMode = 0x01;
constexpr std::uint8_t kSr01ScreenOff = 0x20;  // SR01 bit 5: screen off
constexpr std::uint8_t kSr08Unlock = 0x08;
constexpr std::uint8_t kSr08UnlockKey = 0x06;
constexpr std::uint8_t kSr09 = 0x09;
constexpr std::uint8_t kSr0BDacControl = 0x0B;
constexpr std::uint8_t kSr0D = 0x0D;
constexpr std::uint8_t kSr10MemoryClockN = 0x10;
constexpr std::uint8_t kSr11MemoryClockM = 0x11;
constexpr std::uint8_t kSr12PixelClockN = 0x12;
constexpr std::uint8_t kSr13PixelClockM = 0x13;
constexpr std::uint8_t kSr15ClockControl = 0x15;
constexpr std::uint8_t kSr15LoadClocks = 0x03;  // SR15 bits 0-1: load both clocks
constexpr std::uint8_t kSr18ClockControl = 0x18;
constexpr std::uint8_t kSr1C = 0x1C;

// --- CRT controller registers outside the timing set.
constexpr std::uint8_t kCr11RetraceEnd = 0x11;
constexpr std::uint8_t kCr11Protect = 0x80;  // CR11 bit 7: CR00-CR07 write-protected
constexpr std::uint8_t kCr13Offset = 0x13;
constexpr std::uint8_t kCr35 = 0x35;
constexpr std::uint8_t kCr35TimingLocks = 0x30;  // CR35 bits 4-5: timing locks
constexpr std::uint8_t kCr38Unlock = 0x38;
constexpr std::uint8_t kCr38UnlockKey = 0x48;
constexpr std::uint8_t kCr39Unlock = 0x39;
constexpr std::uint8_t kCr39UnlockKey = 0xA5;
constexpr std::uint8_t kCr51 = 0x51;  // bits 4-5: offset bits 8-9
constexpr std::uint8_t kCr53 = 0x53;  // memory-mapped register enable
constexpr std::uint8_t kCr5C = 0x5C;
constexpr std::uint8_t kCr67 = 0x67;
constexpr std::uint8_t kCr67StreamsOn = 0x0C;  // CR67 bits 2-3: streams on

// --- Memory-mapped registers.
constexpr std::uint16_t kMmioControl = 0x8504;
constexpr std::uint16_t kMmioStreamsStride = 0x81C8;
constexpr std::uint16_t kMmioStreamsLast = 0x8200;  // written last; skipped while streams off
constexpr std::uint16_t kMmioFirst = 0x100;         // script register numbers from here up

}  // namespace vidsyn::hardware
