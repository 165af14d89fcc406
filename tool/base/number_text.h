// How the tool prints a number the library's records hold: hexadecimal, and the frequencies of
// the mode table and the timing records in their own units.
#pragma once

#include <cstdint>
#include <string>

namespace vidsyn_tool {

// Hexadecimal text of a value: "0x%0*X".
std::string Hex(std::uint32_t value, int digits);

// "31.468 kHz" from Hz, "59.94 Hz" from thousandths of a hertz, "59.9 Hz" from tenths.
std::string KilohertzText(std::uint32_t hz);
std::string HertzText(std::uint32_t millihertz);
std::string DecihertzText(std::uint32_t decihertz);

}  // namespace vidsyn_tool
