// The summary table of "vidsyn check": one row per mode that the monitor section of each
// display profile lists, with its timing, frequencies and limit check as the library works
// them out, the clock the card file programs against the clock the timing asks for, and what
// a real mode set through VIDSYN leaves on the simulated PC's screen.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace simpc {
class SimulatedPc;
}
namespace vidsyn {
struct LibraryState;
}

namespace vidsyn_tool {

struct SummaryRow {
    std::string profile;  // "monitor" or "TV"
    std::string section;  // the monitor section that lists the mode
    std::string mode;     // the mode's name
    bool in_table = false;
    std::string timing;  // "640x480 of 800x525"; empty without a timing
    std::uint32_t h_freq_hz = 0;
    std::uint32_t v_refresh_tenths = 0;
    std::int16_t v_total = 0;  // of the timing the frequencies are of
    // The card file's horizontal scale (H_MUL/H_DIV): the card's dot clock must be the
    // timing's pixel clock times mul/div.
    std::uint16_t h_mul = 1, h_div = 1;
    std::uint16_t limit_code = 0;
    std::optional<double> card_clock_mhz;    // what the card file's pll values program
    std::optional<double> timing_clock_mhz;  // "MHz" of TIMING.INI
    bool screen_on = false;
    std::string outcome;  // "screen on", or why it is dark, or why no mode set was made
};

// Builds the rows and sets every mode in the profile's table through VIDSYN, on the
// monitor output and then on the TV output.
std::vector<SummaryRow> BuildSummary(vidsyn::LibraryState& lib, simpc::SimulatedPc& pc);

void PrintSummary(const std::vector<SummaryRow>& rows, std::ostream& out);
nlohmann::ordered_json SummaryJson(const std::vector<SummaryRow>& rows);

}  // namespace vidsyn_tool
