// CRT controller register values computed from a mode's timing record and scale factors,
// their writing to the card, and the sync polarity bits of the miscellaneous output register.
#pragma once

#include <cstdint>

#include "vidsyn/records/forward_declarations.h"
#include "vidsyn/records/timing_params.h"

namespace vidsyn::hardware {

// One byte per register, in the order in which they are written. CR13 (the offset) is not
// part of the set: the line pitch owns it.
struct CrtcRegisterSet {
    std::uint8_t cr00 = 0;  // horizontal total
    std::uint8_t cr01 = 0;  // end horizontal display
    std::uint8_t cr02 = 0;  // start horizontal blanking
    std::uint8_t cr03 = 0;  // end horizontal blanking, display skew
    std::uint8_t cr04 = 0;  // start horizontal retrace
    std::uint8_t cr05 = 0;  // end horizontal retrace, retrace skew, blank end bit 5
    std::uint8_t cr06 = 0;  // vertical total
    std::uint8_t cr07 = 0;  // overflow
    std::uint8_t cr08 = 0;  // preset row scan
    std::uint8_t cr09 = 0;  // maximum scan line
    std::uint8_t cr10 = 0;  // vertical retrace start
    std::uint8_t cr11 = 0;  // vertical retrace end (bit 7, the write protection, clear)
    std::uint8_t cr12 = 0;  // vertical display end
    std::uint8_t cr14 = 0;  // underline location
    std::uint8_t cr15 = 0;  // start vertical blanking
    std::uint8_t cr16 = 0;  // end vertical blanking
    std::uint8_t cr17 = 0;  // mode control
    std::uint8_t cr18 = 0;  // line compare
    std::uint8_t cr5d = 0;  // horizontal overflow
    std::uint8_t cr5e = 0;  // vertical overflow
    std::uint8_t cr3b = 0;  // horizontal position derived from the blanking interval
};

// Fills every value of registers; no hardware access. All arithmetic is unsigned 16-bit.
// A scale divisor (h_div, v_div) of 0 counts as 1, so such a scale leaves the values
// unscaled instead of dividing by zero.
void ComputeCrtcRegisters(const TimingParams& timing, CrtcRegisterSet& registers,
                          const TimingScale& scale);
// Writes the set to the CRT controller; the timing registers must be unlocked.
void WriteCrtcRegisters(LibraryState& lib, const CrtcRegisterSet& registers);
// Rewrites bits 6 (horizontal) and 7 (vertical) of the miscellaneous output register; a
// polarity of 1 selects negative-going sync.
void SetSyncPolarity(LibraryState& lib, const TimingParams& timing);

}  // namespace vidsyn::hardware
