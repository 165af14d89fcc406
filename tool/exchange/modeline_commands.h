// The timing exchange of "vidsyn timing": a mode of the profile files written out as a
// modeline or fb.modes entry, and "vidsyn timing import", which turns a modeline or a
// detailed timing on standard input into a TIMING.INI section.
#pragma once

#include <iosfwd>

#include "display_standards/modeline.h"
#include "tool/base/tool_context.h"

namespace CLI {
class App;
}
namespace vidsyn {
struct LibraryState;
struct DisplayProfile;
struct TimingParams;
}  // namespace vidsyn

namespace vidsyn_tool {

enum class ExchangeFormat { kReport, kModeline, kFbMode };

// The timing record the library reads from TIMING.INI, with the section's "MHz", in the
// exchange's terms.
display_standards::Timing TimingFromRecord(const vidsyn::TimingParams& r, std::uint32_t pixel_khz);

// Prints the base timing of the profile's current mode, as TIMING.INI gives it, in format
// (modeline or fb.modes entry; as JSON with json). Returns the tool's exit code: 1 when the
// mode's timing cannot be written in that format (no "MHz", a sync past the total).
int PrintTimingExchange(vidsyn::LibraryState& lib, vidsyn::DisplayProfile& profile,
                        ExchangeFormat format, bool json, std::ostream& out, std::ostream& errors);

// Adds "--modeline" and "--fbmode" to the timing command, storing the choice in *format.
void AddExchangeOptions(CLI::App& timing, ExchangeFormat* format);

}  // namespace vidsyn_tool
