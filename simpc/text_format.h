// Small text helpers of the simulated PC's trace lines.
#pragma once

#include <cstdio>
#include <string>

namespace simpc {

// printf-style formatting into a std::string (lines of the trace are short).
template <typename... Args>
std::string Format(const char* format, Args... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// A text in double quotes, or "(none)" for a null pointer.
inline std::string Quoted(const char* text) {
    return text ? "\"" + std::string(text) + "\"" : "(none)";
}

}  // namespace simpc
