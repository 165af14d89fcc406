// Small text helpers: printf into a string of whatever length the text needs, thousandths
// written with three decimals, case folding, trimming and splitting into lines.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <string>
#include <vector>

namespace display_standards {

// printf-style formatting into a std::string of the whole text, however long the names and
// numbers in it are: written into a buffer on the stack when it fits there (most texts are
// a line), else measured and written again at its full length. Nothing is ever cut.
template <typename... Args>
std::string Format(const char* format, Args... args) {
    char buffer[256];
    const int length = std::snprintf(buffer, sizeof buffer, format, args...);
    if (length <= 0) return std::string();
    if (static_cast<std::size_t>(length) < sizeof buffer)
        return std::string(buffer, static_cast<std::size_t>(length));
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

// Reads the stream to its end into text when it holds at most limit bytes; false (text then
// holds the first limit + 1 bytes) when it holds more, or when reading fails. Reads in
// pieces, never more than limit + 1 bytes in all.
inline bool ReadAtMost(std::istream& in, std::size_t limit, std::string& text) {
    text.clear();
    char piece[65536];
    while (in && text.size() <= limit) {
        const std::size_t want = std::min(sizeof piece, limit + 1 - text.size());
        in.read(piece, static_cast<std::streamsize>(want));
        text.append(piece, static_cast<std::size_t>(in.gcount()));
    }
    return !in.bad() && text.size() <= limit;
}

inline std::string LowerText(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace display_standards
