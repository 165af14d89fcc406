// Small text helpers of the timing exchange: printf into a string, thousandths written with
// three decimals, and case folding.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vidsyn_tool {

template <typename... Args>
std::string Format(const char* format, Args... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// 59940 -> "59.940".
inline std::string ThousandthsText(std::uint32_t value) {
    return Format("%u.%03u", value / 1000, value % 1000);
}

inline std::string LowerText(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace vidsyn_tool
