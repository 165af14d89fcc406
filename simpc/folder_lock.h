// An exclusive lock on a machine folder: an advisory lock on a file in the folder, held as
// long as the object lives and dropped by the system however the process ends. Programs
// that write into a machine folder hold its write lock for the write, so that two of them
// never interleave their reads and writes of the same file. The lock file itself stays:
// removing it could let two processes lock two different files.
#pragma once

#include <filesystem>

namespace simpc {

// The lock a write into the machine folder takes.
constexpr const char kWriteLockFileName[] = "machine.lock";

class FolderLock {
  public:
    // Locks folder/file_name, creating the file when needed; with wait, until the lock is
    // free, otherwise only when it is free now. opened() is false when the file cannot be
    // opened; held() is false when another process holds the lock.
    FolderLock(const std::filesystem::path& folder, const char* file_name, bool wait);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool opened() const { return fd_ >= 0; }
    bool held() const { return held_; }

  private:
    int fd_ = -1;
    bool held_ = false;
};

}  // namespace simpc
