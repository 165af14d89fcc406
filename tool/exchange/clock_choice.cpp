// A search of the synthesizer's register values: 128 x 128 settings, each worked out with the
// simulated card's own formula.
#include "tool/exchange/clock_choice.h"

#include <cmath>

#include "simpc/clock_synth.h"
#include "tool/exchange/exchange_text.h"

namespace vidsyn_tool {

ClockChoice ClosestPixelClock(double wanted_mhz) {
    ClockChoice best;
    double best_distance = INFINITY;
    for (unsigned m = 0; m <= 0x7F; ++m)
        for (unsigned n_r = 0; n_r <= 0x7F; ++n_r) {
            const double mhz =
                simpc::SynthesizerMhz(static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(n_r));
            const double distance = std::fabs(mhz - wanted_mhz);
            if (distance < best_distance) {
                best_distance = distance;
                best.sr13 = static_cast<std::uint8_t>(m);
                best.sr12 = static_cast<std::uint8_t>(n_r);
                best.mhz = mhz;
            }
        }
    best.error_percent = wanted_mhz > 0 ? (best.mhz / wanted_mhz - 1.0) * 100.0 : 0;
    return best;
}

std::string PllValue(double wanted_mhz, const ClockChoice& choice) {
    return Format("%.3f,0x%02X,0x%02X,0x00,0x00", wanted_mhz, choice.sr13, choice.sr12);
}

}  // namespace vidsyn_tool
