// The streams registers and the power phases: reading the mode's "streams" switch, switching
// the streams registers on or off, and running one phase column of the register scripts.
#pragma once

#include <cstdint>

#include "vidsyn/records/forward_declarations.h"

namespace vidsyn::hardware {

// Switch codes of ApplyPowerPhase, compared as whole values.
enum PowerPhaseCode : std::uint16_t {
    kPhaseModeSet = 0x00,     // streams on or off as the mode says; column 0
    kPhaseColumn0 = 0x01,     // streams off when the mode has none, else left; column 0
    kPhaseColumn1 = 0x11,     // as 0x01; column 1
    kPhaseColumn2 = 0x21,     // as 0x01; column 2
    kPhaseStreamsOff = 0x0F,  // streams off; no column
};

// Refreshes profile.streams from the three scopes, switches the streams registers and runs
// the phase column of the code.
void ApplyPowerPhase(LibraryState& lib, DisplayProfile& profile, std::uint16_t code);

}  // namespace vidsyn::hardware
