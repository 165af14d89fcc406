// Reading a mode written as WIDTHxHEIGHTxBPP or WIDTH,HEIGHT,BPP.
#include "tool/base/mode_text.h"

#include <cctype>

#include "vidsyn/records/display_profile.h"

namespace vidsyn_tool {
namespace {

// Reads a decimal number at text[at]; false when there is none or it exceeds 16 bits.
bool ReadNumber(const std::string& text, std::size_t& at, std::uint16_t& value) {
    std::uint32_t number = 0;
    const std::size_t start = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        number = number * 10 + static_cast<std::uint32_t>(text[at] - '0');
        if (number > 0xFFFF) return false;
        ++at;
    }
    value = static_cast<std::uint16_t>(number);
    return at > start;
}

bool IsSeparator(char c) {
    return c == 'x' || c == 'X' || c == ',';
}

}  // namespace

std::optional<ModeSize> ParseModeSize(const std::string& text) {
    ModeSize mode;
    std::size_t at = 0;
    if (!ReadNumber(text, at, mode.width) || at >= text.size() || !IsSeparator(text[at]))
        return std::nullopt;
    const char separator = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
    ++at;
    if (!ReadNumber(text, at, mode.height) || at >= text.size() ||
        std::tolower(static_cast<unsigned char>(text[at])) != separator)
        return std::nullopt;
    ++at;
    if (!ReadNumber(text, at, mode.bpp) || at != text.size()) return std::nullopt;
    return mode;
}

std::string ModeNames(const vidsyn::DisplayProfile& profile) {
    std::string names;
    for (int i = 0; i < profile.mode_count; ++i)
        names += (names.empty() ? "" : " ") + std::string(profile.modes[i].name);
    return names.empty() ? "none" : names;
}

}  // namespace vidsyn_tool
