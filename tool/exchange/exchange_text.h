// The text helpers of the timing exchange: those of the display standards, under the tool's
// names.
#pragma once

#include "display_standards/text.h"

namespace vidsyn_tool {

using display_standards::Format;
using display_standards::LowerText;
using display_standards::TextLines;
using display_standards::ThousandthsText;
using display_standards::TrimmedText;
using display_standards::UpperText;

}  // namespace vidsyn_tool
