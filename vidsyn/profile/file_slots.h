// The two file slots through which the profile reader and writer reach their files. The
// engine never has more than two files open at once: a profile file and, while it is
// rewritten, its temporary copy.
#pragma once

#include <cstdint>

#include "vidsyn/records/forward_declarations.h"

namespace vidsyn::profile {

enum class FileMode : std::uint16_t { kRead = 1, kCreate = 2, kAppend = 3 };

// Returns the slot (0 or 1), or -1 when the file cannot be opened, no slot is free, or the
// path names the card file of an unidentified card ("CARDFFFF.INI").
std::int16_t FileOpen(LibraryState& lib, const char* path, FileMode mode);
// Returns 0, or -1 when the slot holds no handle or the close failed; the slot is free after.
std::int16_t FileClose(LibraryState& lib, std::int16_t slot);
// The slot's end-of-file flag (0 or 1); 1 for a slot that holds no open file.
int FileAtEnd(LibraryState& lib, std::int16_t slot);
// 1 when a read or seek on the slot failed since it was opened, or a read came back short
// before the end of the file: what was read is then not the whole of what the file holds.
// 1 for a slot that holds no open file.
int FileFailed(LibraryState& lib, std::int16_t slot);
// The path with its file name's extension replaced ("C:\X.95\ADJUST.INI" ->
// "C:\X.95\ADJUST.TMP"; a name without one gets it added), so that the name stays in the
// file's own folder; name has room for 128 bytes. False when the path is not kept whole in
// 127 bytes or the name would be the file itself.
bool SiblingName(char* name, const char* path, const char* extension);
// The extension of the temporary file a write makes beside the file it writes.
inline constexpr const char* kTemporaryExtension = ".TMP";
// Whether the path names the card file of an unidentified card, which counts as missing.
bool NamesUnidentifiedCard(const char* path);
// origin: 0 start, 1 current, 2 end. Returns 0, or 1 on failure.
int FileSeek(LibraryState& lib, std::int16_t slot, std::int32_t offset, std::int16_t origin);
// Returns the number of whole items read.
std::uint16_t FileRead(LibraryState& lib, void* buffer, std::uint16_t item_size,
                       std::uint16_t item_count, std::int16_t slot);
// Commits the slot's file to the disk (its data and directory entry). 0, or -1 when the slot
// holds no file or the commit failed.
std::int16_t FileCommit(LibraryState& lib, std::int16_t slot);
// Returns the number of bytes written, or -1.
std::int32_t FileWrite(LibraryState& lib, const void* buffer, std::uint16_t item_size,
                       std::uint16_t item_count, std::int16_t slot);
// The length of the open file in bytes, leaving the position where it was; -1 on failure.
std::int32_t FileLength(LibraryState& lib, std::int16_t slot);

}  // namespace vidsyn::profile
