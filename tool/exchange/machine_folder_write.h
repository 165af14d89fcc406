// Writing files of a machine folder so that nothing is lost: a file is either its old bytes
// or its complete new bytes. One writer at a time holds the folder: the caller takes the
// folder's write lock (simpc/folder_lock.h) around its writes.
#pragma once

#include <filesystem>
#include <string>

namespace vidsyn_tool {

// Replaces file by content: the content is written to a new file beside it (same folder,
// name + ".new"), flushed to the disk, and renamed over the file. On any failure the file is
// as it was, the new file is removed, and error says what failed. A file that exists and may
// not be written (read-only: no write permission for its owner) is not replaced. A file size
// limit of the process makes the write fail instead of ending the program.
bool ReplaceFileContent(const std::filesystem::path& file, const std::string& content,
                        std::string& error);

}  // namespace vidsyn_tool
