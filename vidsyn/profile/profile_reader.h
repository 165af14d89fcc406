// The INI reader with its one-section cache.
//
// Syntax read: a section is "[" name "]" at the start of a line (after blanks and at most one
// separator "*", ",", "=" or "@"); its text runs to the next "[" anywhere in the file. An
// entry is a line starting (the same way) with the key directly followed by "="; its value
// runs to the line end with every quote character left out. Lines whose first byte is ";" or
// "#" are comments. Names are compared without regard to case; the first match wins.
#pragma once

#include <cstdint>

#include "vidsyn/records/forward_declarations.h"

namespace vidsyn::profile {

// With a key: the value's length with the value in buffer, or the default's. Without a key:
// the section's lines, each followed by a NUL, one more NUL after the last, and their total
// length. A file that cannot be opened, or opened but failed to close, gives the default.
std::uint16_t ProfileGetString(LibraryState& lib, const char* section, const char* key,
                               const char* default_text, char* buffer, std::uint16_t size,
                               const char* path);

// Finds section name in the file open in slot by reading it in blocks of up to size bytes,
// then loads the text after the header's "]" into buffer (never more than size bytes,
// ended by two NULs at the next "[" or where it was cut). Returns the text's length, 0 when
// the section is missing. header_position: file offset of the header's "["; end_position:
// offset of the next "[" or of the cut, 0 when the section runs to the end of the file.
std::uint16_t LoadSection(LibraryState& lib, std::int16_t slot, const char* name, char* buffer,
                          std::uint16_t size, std::int32_t* header_position,
                          std::int32_t* end_position);
// The position after pattern ("key=" or "[name]") at the start of a line of text, or null.
// The text ends at two NULs in a row.
const char* FindEntry(const char* pattern, const char* text);
// FindEntry on the first length bytes of text (which need no NULs after them).
const char* FindEntryInBlock(const char* pattern, const char* text, std::uint16_t length);
// The same search for a section header text "[" name "]", done by jumping between the "["
// bytes of the block; the block-wise header search uses it.
const char* FindHeaderInBlock(const char* header, const char* block, std::uint16_t length);
// The value of key in a section text, copied into buffer; 0 when the key is missing, the
// value empty or longer than size - 1 bytes.
std::uint16_t GetEntryValue(const char* key, const char* text, char* buffer, std::uint16_t size);
// The search pattern of a key: at most 126 bytes of it (quotes left out) followed by "=".
// pattern holds 128 bytes.
void BuildKeyPattern(char* pattern, const char* key);

}  // namespace vidsyn::profile
