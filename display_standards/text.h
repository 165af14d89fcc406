// Small text helpers: printf into a string of whatever length the text needs, thousandths
// written with three decimals, case folding, trimming and splitting into lines.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace display_standards {

// printf-style formatting into a std::string sized to the whole text: measured first, then
// written, so that no text is ever cut however long the names and numbers in it are.
template <typename... Args>
std::string Format(const char* format, Args... args) {
    const int length = std::snprintf(nullptr, 0, format, args...);
    if (length <= 0) return std::string();
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, format, args...);
    return text;
}

// 59940 -> "59.940".
inline std::string ThousandthsText(std::uint32_t value) {
    return Format("%u.%03u", value / 1000, value % 1000);
}

inline std::string UpperText(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The text without the blanks at either end.
inline std::string TrimmedText(const std::string& text) {
    std::size_t first = 0, end = text.size();
    while (first < end && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    while (end > first && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(first, end - first);
}

// The lines of a text, without their line ends (LF or CR LF); a last line without its line
// end counts, an empty text has none.
inline std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

inline std::string LowerText(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace display_standards
