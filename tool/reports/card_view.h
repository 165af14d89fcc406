// What the simulated card's registers say, for people and for scripts: the timing the CRT
// controller encodes, the clocks the synthesizer was given, the streams and zoom state, and
// the whole register file as JSON.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>

namespace simpc {
class SimulatedPc;
struct CrtcTiming;
}  // namespace simpc

namespace vidsyn_tool {

// A mode's horizontal scale (the card file's "H_MUL" and "H_DIV"): the CRT controller of the
// card counts its horizontal values in units of the dot clock, so a scaled mode's registers
// hold mul/div clocks for every pixel, and its line lasts total clocks of the dot clock.
struct HorizontalScale {
    std::uint16_t mul = 1, div = 1;
    bool scaled() const { return mul != 0 && div != 0 && mul != div; }
    // Clocks of the CRT controller as pixels of the mode.
    int Pixels(int clocks) const { return scaled() ? clocks * div / mul : clocks; }
};

// The lines of PrintCardSummary that say what a scaled mode's registers mean: the totals in
// pixels and the dot clock its timing needs for the frequencies TIMING.INI gives. Nothing
// for a mode without a horizontal scale.
void PrintScaleNote(std::ostream& out, const simpc::CrtcTiming& timing,
                    std::optional<double> dot_mhz, HorizontalScale scale, const char* indent);

// A few lines: "timing: CR00..CR18 encode ...", refresh and line frequency, pixel and memory
// clock, screen and DAC state, streams and zoom.
// With the scale of the mode programmed, a scaled mode's registers are also given in pixels.
void PrintCardSummary(std::ostream& out, const simpc::SimulatedPc& pc, HorizontalScale scale = {});

// {"sr": [256], "cr": [256], "gr": [256], "ar": [256], "misc", "dac_mask",
//  "mmio": {"0x8180": value, ...}, "timing": {...}, "clocks": {...}}
nlohmann::ordered_json CardRegistersJson(const simpc::SimulatedPc& pc);

// The timing and clocks part of the above; for a scaled mode also "h_mul", "h_div",
// "h_total_pixels" and "h_display_pixels".
nlohmann::ordered_json CardTimingJson(const simpc::SimulatedPc& pc, HorizontalScale scale = {});

}  // namespace vidsyn_tool
