// Writing files of a machine folder so that nothing is lost: a file is either its old bytes
// or its complete new bytes, and one writer at a time holds the folder.
#pragma once

#include <filesystem>
#include <string>

namespace vidsyn_tool {

// An exclusive lock on a machine folder (an advisory lock on its installer.lock, the file the
// installer locks), held as long as the object lives. Waits up to about five seconds for
// another writer to finish.
class MachineFolderLock {
  public:
    explicit MachineFolderLock(const std::filesystem::path& folder);
    ~MachineFolderLock();
    MachineFolderLock(const MachineFolderLock&) = delete;
    MachineFolderLock& operator=(const MachineFolderLock&) = delete;
    bool held() const { return held_; }

  private:
    int fd_ = -1;
    bool held_ = false;
};

// Replaces file by content: the content is written to a new file beside it (same folder,
// name + ".new"), flushed to the disk, and renamed over the file. On any failure the file is
// as it was, the new file is removed, and error says what failed. A file that exists and may
// not be written (read-only: no write permission for its owner) is not replaced. A file size
// limit of the process makes the write fail instead of ending the program.
bool ReplaceFileContent(const std::filesystem::path& file, const std::string& content,
                        std::string& error);

}  // namespace vidsyn_tool
