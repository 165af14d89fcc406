// The lock that tells a second installer on the same machine folder that one is running: the
// folder lock on installer.lock, taken without waiting and held as long as the object lives.
#pragma once

#include <filesystem>

#include "simpc/folder_lock.h"

namespace installer {

constexpr const char kLockFileName[] = "installer.lock";

class InstanceLock {
  public:
    // Takes the lock on machine_dir/installer.lock, creating the file when needed.
    // opened() is false when the file cannot be opened; held() is false when another
    // instance holds the lock.
    explicit InstanceLock(const std::filesystem::path& machine_dir)
        : lock_(machine_dir, kLockFileName, /*wait=*/false) {}

    bool opened() const { return lock_.opened(); }
    bool held() const { return lock_.held(); }

  private:
    simpc::FolderLock lock_;
};

}  // namespace installer
