// The pixel clock the simulated card's clock synthesizer comes closest to for a wanted
// frequency, and the register values that program it: what a card file's "pll" key would
// give for a mode.
#pragma once

#include <cstdint>
#include <string>

namespace vidsyn_tool {

struct ClockChoice {
    std::uint8_t sr13 = 0;     // M register byte
    std::uint8_t sr12 = 0;     // N register byte, post divider in bits 5-6
    double mhz = 0;            // what these values program
    double error_percent = 0;  // (mhz / wanted - 1) x 100
};

// The register values of the pixel clock nearest wanted_mhz (> 0), over every M, N and post
// divider the registers can hold; of equally near ones, the one found first (lowest SR13,
// then lowest SR12).
ClockChoice ClosestPixelClock(double wanted_mhz);

// The card file's "pll" value for the choice: the wanted clock in MHz for the reader, SR13,
// SR12, SR15 and SR18 (the two control values 0).
std::string PllValue(double wanted_mhz, const ClockChoice& choice);

}  // namespace vidsyn_tool
