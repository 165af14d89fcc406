// The INI writer: sets one key of one section, rebuilding the file through a temporary copy.
//
// The section is loaded into the reader's section buffer and edited there; everything before
// and after it is copied unchanged. A section that does not exist yet is appended at the end
// of the file. The old file stays whole until its replacement is completely written.
#pragma once

#include <cstdint>

#include "vidsyn/records/forward_declarations.h"

namespace vidsyn::profile {

// Returns 1 when the key was written, 0 when a step failed (the file is then unchanged). A
// file that exists but cannot be read, or is read-only, is not written.
int ProfilePutString(LibraryState& lib, const char* section, const char* key, const char* value,
                     const char* path);
void InvalidateSectionCache(LibraryState& lib);

// Adds CR LF, "[section]", CR LF and "key=value" to text and puts the file with text at its
// end in place of the old one, through the temporary copy: after a failure the file holds
// its old bytes. 0 when added; 1 when the text does not fit or the file could not be
// replaced (a read-only file is never replaced).
int AppendSection(LibraryState& lib, const char* section, const char* key, const char* value,
                  char* text, const char* path);
// Replaces the key's value in the section text of the given length, or adds the key at the
// end of it. 0, or 1 when the 7168-byte buffer has no room.
int SetEntry(LibraryState& lib, const char* key, const char* value, char* text,
             std::uint16_t length);
// position: just after the key in its line. 0, or 1 when there is no room.
int ReplaceValue(char* position, const char* value, std::uint16_t length);
// 0, or 1 when there is no room.
int AppendEntry(LibraryState& lib, const char* key, const char* value, char* text);
// Rebuilds the file with "[section]" and text in place of the bytes from header_position to
// end_position (0: to the end of the file). 0 when the file was replaced; non-zero when not,
// and then the file is unchanged and no temporary file is left. The temporary copy and the
// backup take the file's own name with the extensions .TMP and .$$$, in its own folder.
int RewriteProfile(LibraryState& lib, const char* section, const char* text,
                   std::int32_t header_position, std::int32_t end_position, const char* path);

}  // namespace vidsyn::profile
