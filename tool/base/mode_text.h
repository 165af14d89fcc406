// A mode as a user writes it on the command line: "1024x768x16" or, as the profile files name
// modes, "1024,768,16". Every command that takes a mode reads it through here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vidsyn {
struct DisplayProfile;
}

namespace vidsyn_tool {

struct ModeSize {
    std::uint16_t width = 0, height = 0, bpp = 0;
};

// Three decimal numbers of at most 65535 joined by "x" (or "X") or by ",", the same
// separator twice; nothing else around them. None for any other text.
std::optional<ModeSize> ParseModeSize(const std::string& text);

// The names of a profile's modes, "640,480,8 640,480,16 ...", or "none": what a command says
// when a mode is not in the table.
std::string ModeNames(const vidsyn::DisplayProfile& profile);

}  // namespace vidsyn_tool
