// Frequencies of the simulated clock synthesizer.
#include "simpc/clock_synth.h"

namespace simpc {

// Bytes 0x0E and 0x26 give m = 16, n = 8 and r = 1, so 14.31818 x 16 / 16 = 14.31818 MHz. The + 2
// keeps n at 2 or more, so the divisor is never zero.
double SynthesizerMhz(std::uint8_t m_register, std::uint8_t n_r_register) {
    const int m = (m_register & 0x7F) + 2;
    const int n = (n_r_register & 0x1F) + 2;
    const int r = (n_r_register >> 5) & 3;
    return kClockReferenceMhz * m / (n * (1 << r));
}

ProgrammedClocks ReadProgrammedClocks(const CardRegisters& card) {
    ProgrammedClocks clocks;
    if (card.latched_clocks) {
        clocks.pixel_mhz = SynthesizerMhz(card.latched_clocks->sr13, card.latched_clocks->sr12);
        clocks.memory_mhz = SynthesizerMhz(card.latched_clocks->sr11, card.latched_clocks->sr10);
    }
    switch ((card.misc >> 2) & 3) {
        case 0:
            clocks.dot_mhz = 25.175;
            break;
        case 1:
            clocks.dot_mhz = 28.322;
            break;
        case 3:
            // Copies the optional filled above, so the latch has to be read before this switch;
            // with nothing latched the dot clock stays empty too.
            clocks.dot_mhz = clocks.pixel_mhz;
            break;
        default:
            break;
    }
    return clocks;
}

}  // namespace simpc
