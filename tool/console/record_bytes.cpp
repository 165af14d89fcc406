// Caller records as hexadecimal bytes.
#include "tool/console/record_bytes.h"

#include <cctype>
#include <cstdio>

namespace vidsyn_tool {

// Bytes are appended only after the whole text has passed, so a false return leaves the vector as
// it was. Empty text succeeds and adds nothing.
bool ParseHexBytes(const std::string& text, std::vector<unsigned char>& bytes) {
    std::string digits;
    for (char c : text) {
        // Separators are dropped before pairing: "0c00:0000" becomes 0c000000, four bytes.
        if (c == ':' || c == '.' || c == '-' || c == '_') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        digits += c;
    }
    // An odd digit would leave half a byte.
    if (digits.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return true;
}

std::string HexBytes(const unsigned char* bytes, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        text += two;
    }
    return text;
}

}  // namespace vidsyn_tool
