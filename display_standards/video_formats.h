// The CTA-861 video formats an EDID's extension block names by their video identification
// code (VIC): 1 to 127 and 193 to 219. Vertical values of an interlaced format are per field.
#pragma once

#include <span>

#include "display_standards/known_timings.h"

namespace display_standards {

// Every video format the table holds, in VIC order.
std::span<const KnownTiming> VideoFormats();

// The video format of that VIC; nullptr when vic names none.
const KnownTiming* FindVideoFormat(int vic);

// The format an HDMI VIC (1 to 4, the 4K formats of the HDMI vendor block) names; nullptr for
// any other.
const KnownTiming* FindHdmiVideoFormat(int hdmi_vic);

}  // namespace display_standards
