// What the simulated card's registers say, for people and for scripts: the timing the CRT
// controller encodes, the clocks the synthesizer was given, the streams and zoom state, and
// the whole register file as JSON.
#pragma once

#include <iosfwd>
#include <nlohmann/json.hpp>

namespace simpc {
class SimulatedPc;
}

namespace vidsyn_tool {

// A few lines: "timing: CR00..CR18 encode ...", refresh and line frequency, pixel and memory
// clock, screen and DAC state, streams and zoom.
void PrintCardSummary(std::ostream& out, const simpc::SimulatedPc& pc);

// {"sr": [256], "cr": [256], "gr": [256], "ar": [256], "misc", "dac_mask",
//  "mmio": {"0x8180": value, ...}, "timing": {...}, "clocks": {...}}
nlohmann::ordered_json CardRegistersJson(const simpc::SimulatedPc& pc);

// The timing and clocks part of the above.
nlohmann::ordered_json CardTimingJson(const simpc::SimulatedPc& pc);

}  // namespace vidsyn_tool
