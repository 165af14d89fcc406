// Small text helpers of the simulated PC and the tools: trace lines, the lines of INI files,
// and bytes of files shown on a terminal.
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

// text for a terminal: bytes that a terminal would not show as text (control bytes, DEL and
// bytes above 0x7E, which are no characters of their own in UTF-8) are written as \xHH, so
// that a file's bytes quoted in a message can neither move the cursor, change colours or a
// window title, nor hide what they are.
inline std::string PrintableText(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

// A line's text without the blanks (and a carriage return) around it.
inline std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

}  // namespace simpc
