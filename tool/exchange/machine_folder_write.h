// Writing files of a machine folder so that nothing is lost: a file is either its old bytes
// or its complete new bytes. One writer at a time holds the folder: the caller takes the
// folder's write lock (simpc/folder_lock.h) around its writes.
#pragma once

#include <filesystem>
#include <string>

namespace vidsyn_tool {

// What a replacement left.
enum class Replacement {
    kReplaced,    // the file holds the new content, and the rename is on the disk
    kUnchanged,   // the file is as it was
    kNotFlushed,  // the file holds the new content, but its folder could not be flushed after
                  // the rename: a crash of the system may still bring the old file back
};

// Writes a folder's entries out to the disk (fsync of the folder), so that a rename in it
// survives a crash of the system. false, with errno set, when that fails.
bool FlushFolder(const std::filesystem::path& folder);
using FolderFlush = bool (*)(const std::filesystem::path& folder);

// Replaces file by content: the content is written to a new file beside it (same folder,
// name + ".new"), flushed to the disk, renamed over the file, and the folder is flushed (by
// flush). On a failure before the rename the file is as it was and the new file is removed;
// error says what failed, also when only the folder's flush did. A file that exists and may
// not be written (read-only: no write permission for its owner) is not replaced. A file size
// limit of the process makes the write fail instead of ending the program.
Replacement ReplaceFileContent(const std::filesystem::path& file, const std::string& content,
                               std::string& error, FolderFlush flush = FlushFolder);

}  // namespace vidsyn_tool
