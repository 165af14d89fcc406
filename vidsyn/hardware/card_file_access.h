// The card file as the register programming reads it: the names of the current mode's
// three script scopes, and reads of keys and whole sections into the common value
// buffer.
#pragma once

#include <cstdint>

#include "vidsyn/records/forward_declarations.h"

namespace vidsyn::hardware {

constexpr const char* kRegdefSection = "REGDEF";

// The current mode's name: its section in the card file.
const char* ModeSectionName(const DisplayProfile& profile);
// The current mode's pixel-depth section ("8BPP", ...); empty for a depth that has none.
const char* DepthSectionName(const DisplayProfile& profile);

// Reads key of section of the card file into the common value buffer (size bytes at most,
// default empty) and returns the value's length; 0 when it is missing.
std::uint16_t ReadCardValue(LibraryState& lib, DisplayProfile& profile, const char* section,
                            const char* key, std::uint16_t size);
// Reads the whole section into the common value buffer: lines each ended by a NUL, one more
// NUL after the last. Returns the total length of the lines; 0 when missing or empty.
std::uint16_t ReadCardSection(LibraryState& lib, DisplayProfile& profile, const char* section);
// Parses the first number of a list and starts the shared scan there. A lone "+" or "-"
// reads as a number without moving the scan, which would otherwise go on wherever the last
// scan stopped, perhaps in a buffer that no longer exists; here it goes on in text.
std::int32_t ParseFirstNumber(LibraryState& lib, const char* text, std::int32_t default_value);
// The common value buffer.
char* ValueBuffer(LibraryState& lib);

}  // namespace vidsyn::hardware
