// The answers of the library's frequency-limit check (CheckFrequencyLimits) in words: the
// short form of a table's column and the sentence of a report.
#pragma once

#include <cstdint>

namespace vidsyn_tool {

// "within limits", "above maxKHz", ...
const char* LimitWords(std::uint16_t code);

// "within the monitor's limits", "horizontal frequency above the monitor's maxKHz", ...
const char* LimitMeaning(std::uint16_t code);

}  // namespace vidsyn_tool
