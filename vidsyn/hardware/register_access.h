// The lowest layer of the hardware side: indexed VGA and extended registers, their unlock
// keys, memory-mapped registers, the retrace wait, screen on and off, BIOS mode sets and the
// calibrated delay on PC timer channel 2. Every register the library touches is reached
// through these operations.
#pragma once

#include <cstdint>

#include "vidsyn/records/forward_declarations.h"

namespace vidsyn::hardware {

// One tick of TimerDelay: 1360 input clocks of the PC timer (1.193182 MHz), about 1.140 ms.
constexpr std::uint16_t kTimerTickDivisor = 0x0550;

// The retrace wait gives up after this many reads of input status 1 in each of its two
// phases (end of a retrace in progress, start of the next one). A frame takes well under
// 20,000 reads on any card, so a card whose retrace never comes releases the caller after
// about a second instead of hanging it.
constexpr std::uint32_t kRetracePollLimit = 1000000;

// --- Indexed registers: index to the index port, then the data port, as byte accesses.
std::uint8_t ReadCrtc(LibraryState& lib, std::uint8_t index);
void WriteCrtc(LibraryState& lib, std::uint8_t index, std::uint8_t value);
std::uint8_t ReadSequencer(LibraryState& lib, std::uint8_t index);
void WriteSequencer(LibraryState& lib, std::uint8_t index, std::uint8_t value);
void WriteGraphics(LibraryState& lib, std::uint8_t index, std::uint8_t value);
// One 16-bit write to the index port: index in the low byte, value in the high byte.
void WriteCrtcWord(LibraryState& lib, std::uint8_t index, std::uint8_t value);
void WriteSequencerWord(LibraryState& lib, std::uint8_t index, std::uint8_t value);
// Read-modify-write of a CRT controller register whose index is written twice in a row
// before the read (the CR53 and CR67 updates): new = (old AND and_mask) OR or_mask.
void ModifyCrtcIndexedTwice(LibraryState& lib, std::uint8_t index, std::uint8_t and_mask,
                            std::uint8_t or_mask);
void SetDacPixelMask(LibraryState& lib, std::uint8_t mask);

// --- The operations of the register layer.

// Busy-waits ticks timer ticks (0 to 32767), counting two counter reloads per tick.
void TimerDelay(LibraryState& lib, std::uint16_t ticks);
// CR38 <- 0x48, CR39 <- 0xA5.
void UnlockExtendedCrtc(LibraryState& lib);
// UnlockExtendedCrtc; then clears CR11 bit 7 and CR35 bits 4-5.
void UnlockCrtcTiming(LibraryState& lib);
// Returns at the start of the next vertical retrace (see kRetracePollLimit).
void WaitVerticalRetrace(LibraryState& lib);
// CR53 <- (CR53 AND 0xDF) OR 0x18, the index written twice: the memory-mapped registers
// become reachable.
void EnableMmioRegisters(LibraryState& lib);
void ScreenOff(LibraryState& lib);  // SR01 bit 5 set
void ScreenOn(LibraryState& lib);   // SR01 bit 5 cleared
// One 32-bit access at MmioSelector:offset. Before the driver has handed over its resources
// the selector is 0, which reaches no register: reads give 0xFFFFFFFF and writes are lost.
std::uint32_t ReadMmio32(LibraryState& lib, std::uint16_t offset);
void WriteMmio32(LibraryState& lib, std::uint16_t offset, std::uint32_t value);
// Modes above 100 through VESA function 4F02h (keeping display memory), others through
// function 00h. The BIOS result is not examined.
void SetBiosVideoMode(LibraryState& lib, std::int16_t mode);

}  // namespace vidsyn::hardware
