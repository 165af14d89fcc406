// The card's clock synthesizer: the pixel and memory clocks set through SR10-SR13 and SR15.
//
// Both clocks come from a 14.31818 MHz reference as f = 14.31818 x M / (N x 2^R) MHz:
//   pixel clock:  M = (SR13 AND 0x7F) + 2, N = (SR12 AND 0x1F) + 2, R = (SR12 >> 5) AND 3
//   memory clock: M = (SR11 AND 0x7F) + 2, N = (SR10 AND 0x1F) + 2, R = (SR10 >> 5) AND 3
// The values take effect when a write of SR15 with bits 0 and 1 set latches them. The
// programmable pixel clock drives the picture while bits 2-3 of the miscellaneous output are
// both set; 00 selects the VGA clock of 25.175 MHz and 01 the one of 28.322 MHz; 10 selects
// an external clock that this card does not have (no known frequency).
#pragma once

#include <cstdint>
#include <optional>

#include "simpc/card_registers.h"

namespace simpc {

constexpr double kClockReferenceMhz = 14.31818;

// f in MHz for the M and N register bytes as written (the +2 offsets are applied here).
double SynthesizerMhz(std::uint8_t m_register, std::uint8_t n_r_register);

struct ProgrammedClocks {
    std::optional<double> pixel_mhz;   // latched pixel clock; none before the first latch
    std::optional<double> memory_mhz;  // latched memory clock
    std::optional<double> dot_mhz;     // the clock the picture runs on, per misc bits 2-3
};

ProgrammedClocks ReadProgrammedClocks(const CardRegisters& card);

}  // namespace simpc
