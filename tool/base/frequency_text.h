// How the tool prints a frequency, everywhere: as the display standards print one (hertz and
// kilohertz with 2 decimals, megahertz with 3, rounded half away from zero from the exact
// value), so that a report and a modeline never disagree in the last digit.
#pragma once

#include "display_standards/frequency_text.h"

namespace vidsyn_tool {

using display_standards::FrequencyNumber;
using display_standards::FrequencyText;
using display_standards::FrequencyUnit;

}  // namespace vidsyn_tool
