// The INI reader with its one-section cache.
#pragma once

#include <cstdint>

namespace vidsyn {
struct LibraryState;
}

namespace vidsyn::profile {

// With a key: the value's length with the value in buffer, or the default's. Without a key:
// the section's lines, each followed by a NUL, one more NUL after the last, and their total
// length. 0 with the buffer untouched when the file opened but failed to close.
std::uint16_t ProfileGetString(LibraryState& lib, const char* section, const char* key,
                               const char* default_text, char* buffer, std::uint16_t size,
                               const char* path);

std::uint16_t LoadSection(LibraryState& lib, std::int16_t slot, const char* name, char* buffer,
                          std::uint16_t size, std::int32_t* header_position,
                          std::int32_t* end_position);
const char* FindEntry(const char* pattern, const char* text);
std::uint16_t GetEntryValue(const char* key, const char* text, char* buffer,
                            std::uint16_t size);

}  // namespace vidsyn::profile
