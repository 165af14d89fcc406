// The auxiliary serial port at 0xE2: a software-driven two-wire bus (start, stop, bits and
// bytes with an acknowledge clock) and the sender of 24-bit words to the serial clock
// synthesizer of the TV encoder.
#pragma once

#include <cstdint>

#include "vidsyn/records/forward_declarations.h"

namespace vidsyn::hardware {

// Drives the clock (bit 0) and data (bit 1) lines with the enable bit set, keeping the other
// bits as read, then waits one timer tick.
void SetAuxLines(LibraryState& lib, std::uint8_t lines);
void AuxBusStart(LibraryState& lib);
void AuxBusStop(LibraryState& lib);
void AuxBusSendBit(LibraryState& lib, std::uint8_t bit);
// Eight bits, most significant first, then an acknowledge clock whose answer is not read.
void AuxBusSendByte(LibraryState& lib, std::uint8_t byte);
// Sends a 24-bit word (bits above 23 ignored) to the clock synthesizer; select 1 sets bit 21
// and select 2 bit 22, naming the synthesizer register that is loaded.
void SendClockWord(LibraryState& lib, std::uint32_t word, std::uint16_t select);

}  // namespace vidsyn::hardware
