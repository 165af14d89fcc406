// Hexadecimal and frequency texts of the tool's reports and consoles.
#include "tool/base/number_text.h"

#include <cstdio>

#include "tool/base/frequency_text.h"

namespace vidsyn_tool {

std::string Hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

std::string KilohertzText(std::uint32_t hz) {
    return FrequencyText(hz, 1, FrequencyUnit::kKilohertz);
}

std::string DecihertzText(std::uint32_t decihertz) {
    return FrequencyText(decihertz, 10, FrequencyUnit::kHertz);
}

std::string HertzText(std::uint32_t millihertz) {
    return FrequencyText(millihertz, 1000, FrequencyUnit::kHertz);
}

}  // namespace vidsyn_tool
