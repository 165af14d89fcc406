// Caller records given and shown as hexadecimal bytes by the raw-call commands.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vidsyn_tool {

// "0c00:0000" or "0c000000": pairs of hex digits, with ':' '.' '-' '_' between them allowed.
// Appends the bytes; false when the text is not such pairs.
bool ParseHexBytes(const std::string& text, std::vector<unsigned char>& bytes);
// The bytes as lower-case hex digit pairs, without separators.
std::string HexBytes(const unsigned char* bytes, std::size_t count);

}  // namespace vidsyn_tool
