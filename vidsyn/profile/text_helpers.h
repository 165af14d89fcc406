// Text and number helpers of the profile engine. Texts are NUL-terminated byte strings; an
// absent text is a null pointer. Only ASCII a-z are folded when case is ignored.
#pragma once

#include <cstdint>

#include "vidsyn/records/forward_declarations.h"

namespace vidsyn::profile {

// Parses a number: decimal, "0x" hexadecimal, or decimal with a point returned in thousandths.
// With text null, continues at the shared scan position. Returns default_value when no digit
// is seen.
std::int32_t ParseNumber(LibraryState& lib, const char* text, std::int32_t default_value);
// Copies one comma-delimited field (at most count bytes, trailing spaces removed) into buffer
// (count + 1 bytes). Returns buffer, or null with buffer untouched when there is no text.
char* ReadToken(LibraryState& lib, const char* text, char* buffer, std::uint16_t count);

const char* SkipSeparators(const char* text);
const char* SkipPastEquals(const char* text);
const char* LineEnd(const char* text);
const char* NextLine(const char* text);
std::uint16_t CopyValue(char* destination, const char* source, std::uint16_t size);
std::uint16_t CopyText(char* destination, const char* source, std::uint16_t size);
// ASCII letters only; inline, as the reader's searches call it for every byte they compare.
inline char ToUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
int EqualsIgnoreCase(const char* a, const char* b);
const char* FindName(const char* name, const char* text, std::uint16_t limit);
// destination holds 128 bytes.
char* JoinText(char* destination, const char* first, const char* second);
// destination holds 128 bytes.
char* BuildPath(char* destination, const char* directory, const char* subdirectory,
                const char* file_name);
// "[" name "]" in the shared section header text, valid until the next call.
const char* SectionHeader(LibraryState& lib, const char* name);
const char* PixelDepthName(std::uint16_t bpp);
std::uint16_t TextLength(const char* text);
std::uint16_t LineLength(const char* text);
void ShiftText(char* text, std::int16_t n);
void AppendText(LibraryState& lib, char* destination, const char* source);

}  // namespace vidsyn::profile
