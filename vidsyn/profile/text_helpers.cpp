// Text and number helpers of the profile engine: character classes, line walking, bounded
// copies, the shared scan position of ParseNumber/ReadToken and the append position of
// AppendText.
#include "vidsyn/profile/text_helpers.h"

#include <cstring>

#include "vidsyn/records/library_state.h"

namespace vidsyn::profile {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsSeparator(char c) {
    return c == '*' || c == ',' || c == '=' || c == '@';
}
bool IsQuote(char c) {
    return c == '"' || c == '\'';
}
bool IsLineBreak(char c) {
    return c == kCr || c == kLf;
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// TAB and every byte of value 14 or more belong to a line's text; other control codes end it.
bool IsLineText(char c) {
    return c == '\t' || static_cast<unsigned char>(c) >= 14;
}

// The value of a hexadecimal digit, or -1.
int HexDigit(char c) {
    if (IsDigit(c)) return c - '0';
    const char upper = ToUpper(c);
    if (upper >= 'A' && upper <= 'F') return upper - 'A' + 10;
    return -1;
}

// Accumulates digits of the given base; returns the position after them. Overflow wraps.
const char* ReadHexDigits(const char* p, std::uint32_t& value, bool& any_digit) {
    for (int d = HexDigit(*p); d >= 0; d = HexDigit(*++p)) {
        value = value * 16u + static_cast<std::uint32_t>(d);
        any_digit = true;
    }
    return p;
}

// Decimal digits, then an optional point with up to three decimals, scaled to thousandths.
const char* ReadDecimal(const char* p, std::uint32_t& value, bool& any_digit) {
    for (; IsDigit(*p); ++p) {
        value = value * 10u + static_cast<std::uint32_t>(*p - '0');
        any_digit = true;
    }
    if (*p != '.') return p;
    ++p;
    int places = 0;
    for (; IsDigit(*p) && places < 3; ++p, ++places) {
        value = value * 10u + static_cast<std::uint32_t>(*p - '0');
        any_digit = true;
    }
    for (; places < 3; ++places) value *= 10u;
    while (IsDigit(*p)) ++p;  // further decimals are ignored, not rounded
    return p;
}

}  // namespace

std::int32_t ParseNumber(LibraryState& lib, const char* text, std::int32_t default_value) {
    const char* p = text ? text : lib.profile.text.scan_position;
    if (!p || *p == '\0') return default_value;
    p = SkipSeparators(p);
    char sign = 0;
    if (*p == '+' || *p == '-') sign = *p++;
    std::uint32_t value = 0;
    bool any_digit = false;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p = ReadHexDigits(p + 2, value, any_digit);  // a sign has no effect on hexadecimal
    } else {
        p = ReadDecimal(p, value, any_digit);
        // A lone sign is a value of its own: "+" reads as 0 and "-" as 1 (sync polarities).
        // The scan position is not moved.
        if (!any_digit && sign) return sign == '-' ? 1 : 0;
        if (sign == '-') value = 0u - value;
    }
    lib.profile.text.scan_position = p;
    return any_digit ? static_cast<std::int32_t>(value) : default_value;
}

char* ReadToken(LibraryState& lib, const char* text, char* buffer, std::uint16_t count) {
    const char* p = text ? text : lib.profile.text.scan_position;
    if (!p) return nullptr;
    p = SkipSeparators(p);
    std::uint16_t n = 0;
    for (; n < count && *p && *p != ',' && !IsLineBreak(*p); ++p) buffer[n++] = *p;
    while (n > 0 && buffer[n - 1] == ' ') --n;
    buffer[n] = '\0';
    lib.profile.text.scan_position = p;
    return buffer;
}

const char* SkipSeparators(const char* text) {
    if (!text) return nullptr;
    while (IsBlank(*text)) ++text;
    if (IsSeparator(*text)) {
        ++text;
        while (IsBlank(*text)) ++text;
    }
    return text;
}

const char* SkipPastEquals(const char* text) {
    while (*text && *text != '=') ++text;
    return *text ? text + 1 : text;
}

const char* LineEnd(const char* text) {
    while (IsLineText(*text)) ++text;
    return text;
}

const char* NextLine(const char* text) {
    text = LineEnd(text);
    while (IsLineBreak(*text)) ++text;
    return text;
}

std::uint16_t CopyValue(char* destination, const char* source, std::uint16_t size) {
    if (size == 0) return 0;
    std::uint16_t n = 0;
    for (; *source && !IsLineBreak(*source); ++source) {
        if (n == size - 1) {  // more value waiting than fits: keep what was copied, report 0
            destination[n] = '\0';
            return 0;
        }
        if (!IsQuote(*source)) destination[n++] = *source;
    }
    destination[n] = '\0';
    return n;
}

std::uint16_t CopyText(char* destination, const char* source, std::uint16_t size) {
    if (size == 0) return 0;
    std::uint16_t n = 0;
    for (; source && source[n] && n < size - 1; ++n) destination[n] = source[n];
    destination[n] = '\0';
    return n;
}

int EqualsIgnoreCase(const char* a, const char* b) {
    if (!a || !b) return 0;
    for (; *a && ToUpper(*a) == ToUpper(*b); ++a, ++b) {
    }
    return *a == '\0' && *b == '\0' ? 1 : 0;
}

namespace {

// Matches name at p: the first byte exactly (after folding), then "~" stands for any byte.
bool MatchesAt(const char* name, const char* p) {
    if (ToUpper(name[0]) != ToUpper(p[0])) return false;
    for (std::size_t i = 1; name[i]; ++i) {
        if (p[i] == '\0') return false;
        if (name[i] != '~' && ToUpper(name[i]) != ToUpper(p[i])) return false;
    }
    return true;
}

// A match stands on its own when the next byte ends a name or the match ends in "=" or "]".
bool MatchQualifies(const char* match_end) {
    const char next = *match_end;
    const char last = match_end[-1];
    return next == '\0' || next == '=' || next == '[' || IsLineBreak(next) || last == '=' ||
           last == ']';
}

}  // namespace

const char* FindName(const char* name, const char* text, std::uint16_t limit) {
    if (!name || !text || name[0] == '\0') return nullptr;
    const std::size_t length = std::strlen(name);
    for (const char* p = text; static_cast<std::size_t>(p - text) <= limit;) {
        if (*p == '\0') return nullptr;
        if (*p == '#' || *p == ';') {  // the rest of the line is a comment
            p = LineEnd(p);
            continue;
        }
        if (MatchesAt(name, p) && MatchQualifies(p + length)) return p + length;
        ++p;
    }
    return nullptr;
}

char* JoinText(char* destination, const char* first, const char* second) {
    constexpr std::uint16_t kSize = 128;
    const std::uint16_t n = CopyText(destination, first, kSize);
    CopyText(destination + n, second, static_cast<std::uint16_t>(kSize - n));
    return destination;
}

namespace {

// Appends source to the path being built in destination (127 bytes at most).
std::uint16_t AppendPart(char* destination, std::uint16_t n, const char* source) {
    constexpr std::uint16_t kSize = 128;
    return static_cast<std::uint16_t>(
        n + CopyText(destination + n, source, static_cast<std::uint16_t>(kSize - n)));
}

// Appends a directory part and, when it is not empty and lacks one, a backslash.
std::uint16_t AppendDirectory(char* destination, std::uint16_t n, const char* directory) {
    const std::uint16_t start = n;
    n = AppendPart(destination, n, directory);
    if (n > start && destination[n - 1] != '\\') n = AppendPart(destination, n, "\\");
    return n;
}

}  // namespace

char* BuildPath(char* destination, const char* directory, const char* subdirectory,
                const char* file_name) {
    std::uint16_t n = 0;
    destination[0] = '\0';
    if (directory) {
        n = AppendDirectory(destination, n, directory);
        n = AppendDirectory(destination, n, subdirectory);
    }
    AppendPart(destination, n, file_name);
    return destination;
}

const char* SectionHeader(LibraryState& lib, const char* name) {
    char* header = lib.profile.text.section_header;
    constexpr std::uint16_t kMaxName = kNameSize - 3;  // "[", at most 125 bytes, "]", NUL
    header[0] = '[';
    std::uint16_t n = CopyText(header + 1, name, kMaxName + 1);
    header[1 + n] = ']';
    header[2 + n] = '\0';
    return header;
}

const char* PixelDepthName(std::uint16_t bpp) {
    switch (bpp) {
        case 4:
            return "4BPP";
        case 8:
            return "8BPP";
        case 15:
            return "15BPP";
        case 16:
            return "16BPP";
        case 24:
            return "24BPP";
        case 32:
            return "32BPP";
        default:
            return "";  // no other depth is ever asked for; an empty name finds nothing
    }
}

std::uint16_t TextLength(const char* text) {
    if (!text) return 0;
    const std::size_t n = std::strlen(text);
    return n > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(n);
}

std::uint16_t LineLength(const char* text) {
    const std::size_t n = static_cast<std::size_t>(LineEnd(text) - text);
    return n > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(n);
}

void ShiftText(char* text, std::int16_t n) {
    const std::size_t length = std::strlen(text);
    if (n > 0) {
        std::memmove(text + n, text, length + 1);
    } else if (n < 0) {
        std::size_t remove = static_cast<std::size_t>(-static_cast<int>(n));
        if (remove > length) remove = length;
        std::memmove(text, text + remove, length - remove + 1);
    }
}

void AppendText(LibraryState& lib, char* destination, const char* source) {
    char* end =
        destination ? destination + std::strlen(destination) : lib.profile.text.append_position;
    if (!end) return;
    const std::size_t n = source ? std::strlen(source) : 0;
    std::memcpy(end, source ? source : "", n + 1);
    lib.profile.text.append_position = end + n;
}

}  // namespace vidsyn::profile
