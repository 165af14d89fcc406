// Small text helpers of the simulated PC: trace lines and the lines of INI files.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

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
    return text ? std::string("\"").append(text).append("\"") : "(none)";
}

// A line's text without the blanks (and a carriage return) around it.
inline std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

}  // namespace simpc
