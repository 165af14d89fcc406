// The card's register table: I/O ports, register indexes, their bits and fixed values, and
// the memory-mapped offsets, each named once and used by name everywhere in the library.
// Register names: CRxx is CRT controller index xx, SRxx sequencer index xx, GRxx graphics
// controller index xx, ARxx attribute controller index xx (all hexadecimal). A register
// without a known meaning of its own is named by its index or offset alone.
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
constexpr std::uint16_t kInputStatus1 = 0x3DA;  // reading it resets the attribute flip-flop
constexpr std::uint16_t kDacPixelMask = 0x3C6;

// --- Bits and values of the ports above.
constexpr std::uint8_t kMiscClockSelect = 0x0C;     // misc output bits 2-3: clock select
constexpr std::uint8_t kMiscSyncPolarity = 0xC0;    // misc output bits 6-7: sync polarities
constexpr int kMiscSyncPolarityShift = 6;           // bit 6 horizontal, bit 7 vertical
constexpr std::uint8_t kVerticalRetraceBit = 0x08;  // input status 1 bit 3
constexpr std::uint8_t kDacMaskBlank = 0x00;        // the picture goes black
constexpr std::uint8_t kDacMaskShow = 0xFF;

// --- PC timer channel 2 and its gate, used only as a delay clock.
constexpr std::uint16_t kTimer2Counter = 0x42;
constexpr std::uint16_t kTimerControl = 0x43;
constexpr std::uint16_t kTimerGatePort = 0x61;
constexpr std::uint8_t kTimerGateOpen = 0x01;     // gate port bit 0: channel 2 counts
constexpr std::uint8_t kTimerSpeakerData = 0x02;  // gate port bit 1: speaker data
constexpr std::uint8_t kTimer2SquareWave = 0xB6;  // channel 2, low then high byte, mode 3
constexpr std::uint8_t kTimer2Latch = 0x80;       // latch channel 2's count

// --- The auxiliary serial port: bit 0 clock line, bit 1 data line, bit 4 enable.
constexpr std::uint16_t kAuxPort = 0xE2;
constexpr std::uint8_t kAuxClock = 0x01;
constexpr std::uint8_t kAuxData = 0x02;
constexpr std::uint8_t kAuxEnable = 0x10;

// --- Sequencer registers.
constexpr std::uint8_t kSr00Reset = 0x00;
constexpr std::uint8_t kSr01ClockingMode = 0x01;
constexpr std::uint8_t kSr01ScreenOff = 0x20;  // SR01 bit 5: screen off
constexpr std::uint8_t kSr02MapMask = 0x02;
constexpr std::uint8_t kSr03CharacterMap = 0x03;
constexpr std::uint8_t kSr04MemoryMode = 0x04;
constexpr std::uint8_t kSr08Unlock = 0x08;
constexpr std::uint8_t kSr08UnlockKey = 0x06;
constexpr std::uint8_t kSr09 = 0x09;  // cleared by the TV set-up
constexpr std::uint8_t kSr0BDacControl = 0x0B;
constexpr std::uint8_t kSr0D = 0x0D;  // cleared by the TV set-up
constexpr std::uint8_t kSr10MemoryClockN = 0x10;
constexpr std::uint8_t kSr11MemoryClockM = 0x11;
constexpr std::uint8_t kSr12PixelClockN = 0x12;
constexpr std::uint8_t kSr13PixelClockM = 0x13;
constexpr std::uint8_t kSr15ClockControl = 0x15;
constexpr std::uint8_t kSr15LoadClocks = 0x03;  // SR15 bits 0-1: load both clocks
constexpr std::uint8_t kSr18ClockControl = 0x18;
constexpr std::uint8_t kSr1C = 0x1C;
constexpr std::uint8_t kSr1CSetUp = 0x02;  // written by the streams and the aux bus set-ups

// --- Graphics controller registers.
constexpr std::uint8_t kGr00SetReset = 0x00;
constexpr std::uint8_t kGr01EnableSetReset = 0x01;
constexpr std::uint8_t kGr02ColourCompare = 0x02;
constexpr std::uint8_t kGr03DataRotate = 0x03;
constexpr std::uint8_t kGr04ReadMapSelect = 0x04;
constexpr std::uint8_t kGr05Mode = 0x05;
constexpr std::uint8_t kGr06Miscellaneous = 0x06;
constexpr std::uint8_t kGr07ColourDontCare = 0x07;
constexpr std::uint8_t kGr08BitMask = 0x08;

// --- Attribute controller registers, and the bit of its index byte.
constexpr std::uint8_t kAr10ModeControl = 0x10;
constexpr std::uint8_t kAr11OverscanColour = 0x11;
constexpr std::uint8_t kAr12ColourPlaneEnable = 0x12;
constexpr std::uint8_t kAr13HorizontalPanning = 0x13;
constexpr std::uint8_t kAr14ColourSelect = 0x14;
constexpr std::uint8_t kArPaletteAddressSource = 0x20;  // index bit 5: palette address source

// --- CRT controller timing registers (the set that WriteCrtcRegisters writes).
constexpr std::uint8_t kCr00HorizontalTotal = 0x00;
constexpr std::uint8_t kCr01HorizontalDisplayEnd = 0x01;
constexpr std::uint8_t kCr02HorizontalBlankStart = 0x02;
constexpr std::uint8_t kCr03HorizontalBlankEnd = 0x03;
constexpr std::uint8_t kCr03BlankEndBits = 0x1F;  // CR03 bits 0-4: blank end bits 0-4
constexpr std::uint8_t kCr04HorizontalRetraceStart = 0x04;
constexpr std::uint8_t kCr05HorizontalRetraceEnd = 0x05;
constexpr std::uint8_t kCr05RetraceEndBits = 0x1F;  // CR05 bits 0-4: retrace end bits 0-4
constexpr std::uint8_t kCr06VerticalTotal = 0x06;
constexpr std::uint8_t kCr07Overflow = 0x07;
constexpr std::uint8_t kCr07LineCompare8 = 0x10;  // CR07 bit 4: line compare bit 8
constexpr std::uint8_t kCr08PresetRowScan = 0x08;
constexpr std::uint8_t kCr09MaximumScanLine = 0x09;
constexpr std::uint8_t kCr09LineCompare9 = 0x40;  // CR09 bit 6: line compare bit 9
constexpr std::uint8_t kCr10VerticalRetraceStart = 0x10;
constexpr std::uint8_t kCr11RetraceEnd = 0x11;
constexpr std::uint8_t kCr11RetraceEndBits = 0x0F;  // CR11 bits 0-3: retrace end bits 0-3
constexpr std::uint8_t kCr11Protect = 0x80;         // CR11 bit 7: CR00-CR07 write-protected
constexpr std::uint8_t kCr12VerticalDisplayEnd = 0x12;
constexpr std::uint8_t kCr13Offset = 0x13;
constexpr std::uint8_t kCr14UnderlineLocation = 0x14;
constexpr std::uint8_t kCr15VerticalBlankStart = 0x15;
constexpr std::uint8_t kCr16VerticalBlankEnd = 0x16;
constexpr std::uint8_t kCr17ModeControl = 0x17;
constexpr std::uint8_t kCr17Normal = 0xA3;      // CR17 without the half-rate bit
constexpr std::uint8_t kCr17CountByTwo = 0x04;  // CR17 bit 2: vertical counter at half rate
constexpr std::uint8_t kCr18LineCompare = 0x18;
constexpr std::uint8_t kCr18NoCompare = 0xFF;  // line compare 0x3FF, with CR07 bit 4, CR09 bit 6

// --- CRT controller registers beyond the VGA set.
constexpr std::uint8_t kCr2DChipIdFirst = 0x2D;  // CR2D to CR30: the chip's identification
constexpr std::uint8_t kCr30ChipIdLast = 0x30;
constexpr std::uint8_t kCr35 = 0x35;
constexpr std::uint8_t kCr35TimingLocks = 0x30;  // CR35 bits 4-5: timing locks
constexpr std::uint8_t kCr38Unlock = 0x38;
constexpr std::uint8_t kCr38UnlockKey = 0x48;
constexpr std::uint8_t kCr39Unlock = 0x39;
constexpr std::uint8_t kCr39UnlockKey = 0xA5;
constexpr std::uint8_t kCr3BBlankPosition = 0x3B;  // horizontal position from the blanking
constexpr std::uint8_t kCr51 = 0x51;
constexpr std::uint8_t kCr51OffsetHigh = 0x30;  // CR51 bits 4-5: offset bits 8-9
constexpr int kCr51OffsetShift = 4;             // offset bit 8 -> CR51 bit 4
constexpr std::uint8_t kCr53 = 0x53;
constexpr std::uint8_t kCr53Cleared = 0x20;     // CR53 bit 5: cleared for memory-mapped access
constexpr std::uint8_t kCr53MmioEnable = 0x18;  // CR53 bits 3-4: memory-mapped registers on
constexpr std::uint8_t kCr5C = 0x5C;
constexpr std::uint8_t kCr5CBeforeTv = 0x00;  // written before the aux bus device is told
constexpr std::uint8_t kCr5CAfterTv = 0x03;   // written once the TV norm is sent
constexpr std::uint8_t kCr5DHorizontalOverflow = 0x5D;
constexpr std::uint8_t kCr5DWideRetrace = 0x20;  // CR5D bit 5: retrace over 32 clocks
constexpr std::uint8_t kCr5EVerticalOverflow = 0x5E;
constexpr std::uint8_t kCr67 = 0x67;
constexpr std::uint8_t kCr67StreamsOn = 0x0C;     // CR67 bits 2-3: streams on
constexpr std::uint8_t kCr67LowBits = 0x0F;       // CR67 bits 0-3: kept when leaving
constexpr std::uint8_t kCr67LeavePattern = 0x50;  // CR67 bits 4-7 as 0101 when leaving

// The and-mask of a read-modify-write that keeps every bit.
constexpr std::uint8_t kKeepAllBits = 0xFF;

// --- Memory-mapped registers (offsets in the window of MmioSelector).
constexpr std::uint16_t kMmioFirst = 0x100;  // script register numbers from here up
// The streams registers, 0x8180 to 0x8200.
constexpr std::uint16_t kMmioStreamsFormat = 0x8180;         // bits 24-31: pixel format
constexpr std::uint32_t kStreamsMagnification = 0x70000000;  // 0x8180 bits 28-30: in use
constexpr std::uint32_t kStreamsZoomBit = 0x20000000;        // 0x8180 bit 29: magnify by 2
constexpr std::uint32_t kStreamsZoomOffKeep = 0x0FFFFFFF;    // zoom off clears bits 28-31
constexpr std::uint16_t kMmio8184 = 0x8184;
constexpr std::uint16_t kMmio8194 = 0x8194;
constexpr std::uint16_t kMmio81A0 = 0x81A0;
constexpr std::uint16_t kMmio81C0 = 0x81C0;
constexpr std::uint16_t kMmio81C4 = 0x81C4;
constexpr std::uint16_t kMmioStreamsStride = 0x81C8;  // bytes per line
constexpr std::uint16_t kMmio81CC = 0x81CC;
constexpr std::uint16_t kMmio81D0 = 0x81D0;
constexpr std::uint16_t kMmio81D4 = 0x81D4;
constexpr std::uint16_t kMmio81D8 = 0x81D8;
constexpr std::uint16_t kMmio81DC = 0x81DC;
constexpr std::uint16_t kMmio81F0 = 0x81F0;
constexpr std::uint16_t kMmioStreamsSize = 0x81F4;  // last column high, lines low
constexpr std::uint16_t kMmio81F8 = 0x81F8;
constexpr std::uint16_t kMmio81FC = 0x81FC;
constexpr std::uint16_t kMmioStreamsLast = 0x8200;  // written last; skipped while streams off
constexpr std::uint32_t kStreamsLastOn = 0x6088;    // 0x8200 with the streams switched on
constexpr std::uint32_t kStreamsLastOff = 0xC000;   // 0x8200 with the streams switched off
// The control register, pulsed at the start of a mode set.
constexpr std::uint16_t kMmioControl = 0x8504;
constexpr std::uint32_t kControlPulseFirst = 0x8000;   // bit 15, written first
constexpr std::uint32_t kControlPulseSecond = 0x4000;  // bit 14, written next
// The drawing engine's three line strides: bytes per line in both 16-bit halves.
constexpr std::uint16_t kMmioEngineStride0 = 0xA4E4;
constexpr std::uint16_t kMmioEngineStride1 = 0xA8E4;
constexpr std::uint16_t kMmioEngineStride2 = 0xACE4;

}  // namespace vidsyn::hardware
