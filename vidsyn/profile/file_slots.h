// The two file slots through which the profile reader and writer reach their files.
#pragma once

#include <cstdint>

namespace vidsyn {
struct LibraryState;
}

namespace vidsyn::profile {

enum class FileMode : std::uint16_t { kRead = 1, kCreate = 2, kAppend = 3 };

// Returns the slot (0 or 1), or -1.
std::int16_t FileOpen(LibraryState& lib, const char* path, FileMode mode);
std::int16_t FileClose(LibraryState& lib, std::int16_t slot);
int FileAtEnd(LibraryState& lib, std::int16_t slot);
// origin: 0 start, 1 current, 2 end. Returns 0, or 1 on failure.
int FileSeek(LibraryState& lib, std::int16_t slot, std::int32_t offset, std::int16_t origin);
// Returns the number of whole items read.
std::uint16_t FileRead(LibraryState& lib, void* buffer, std::uint16_t item_size,
                       std::uint16_t item_count, std::int16_t slot);
// Returns the number of bytes written, or -1.
std::int32_t FileWrite(LibraryState& lib, const void* buffer, std::uint16_t item_size,
                       std::uint16_t item_count, std::int16_t slot);

}  // namespace vidsyn::profile
