// How a frequency is printed, everywhere: hertz and kilohertz with 2 decimals, megahertz
// with 3, rounded half away from zero from the exact value (a count a device or a file
// holds, or a ratio of such counts), never from a value already rounded or cut for printing.
#pragma once

#include <cstdint>
#include <string>

namespace display_standards {

enum class FrequencyUnit { kHertz, kKilohertz, kMegahertz };

// numerator / denominator hertz in the unit, with the unit's decimals and its name:
// FrequencyText(59940, 1000, kHertz) is "59.94 Hz". A denominator of 0 gives "0.00 Hz".
std::string FrequencyText(std::uint64_t numerator_hz, std::uint64_t denominator,
                          FrequencyUnit unit);
// A frequency worked out in floating point (a clock synthesizer's output), rounded the same way.
std::string FrequencyText(double hz, FrequencyUnit unit);
// The number alone, for a table whose column names the unit.
std::string FrequencyNumber(std::uint64_t numerator_hz, std::uint64_t denominator,
                            FrequencyUnit unit);
std::string FrequencyNumber(double hz, FrequencyUnit unit);

}  // namespace display_standards
