// The lock that tells a second installer on the same machine folder that one is running: an
// exclusive advisory lock on a file in the machine folder, held as long as the object lives.
// The system drops it when the process ends in any way, so no exit path can leave it held.
// The file itself stays: removing it could let two instances lock two different files.
#pragma once

#include <filesystem>

namespace installer {

constexpr const char kLockFileName[] = "installer.lock";

class InstanceLock {
  public:
    // Takes the lock on machine_dir/installer.lock, creating the file when needed.
    // opened() is false when the file cannot be opened; held() is false when another
    // instance holds the lock.
    explicit InstanceLock(const std::filesystem::path& machine_dir);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    bool opened() const { return fd_ >= 0; }
    bool held() const { return held_; }

  private:
    int fd_ = -1;
    bool held_ = false;
};

}  // namespace installer
