// An exclusive lock on a machine folder: an advisory lock on a file in the folder, held as
// long as the object lives and dropped by the system however the process ends. Programs
// that write into a machine folder hold its write lock for the write, so that two of them
// never interleave their reads and writes of the same file. The lock file itself stays:
// removing it could let two processes lock two different files.
//
// While it holds the lock, a process keeps its process id in the lock file, so that a
// writer that waits can say whom it waits for. A wait is bounded: a holder that was stopped
// (not killed) keeps its lock, and the others would otherwise wait for it forever.
#pragma once

#include <chrono>
#include <filesystem>
#include <iosfwd>
#include <string>

namespace simpc {

// The lock a write into the machine folder takes.
constexpr const char kWriteLockFileName[] = "machine.lock";

// The environment variable that sets, in seconds, how long a writer waits for the lock.
constexpr const char kLockTimeoutVariable[] = "VIDSYN_LOCK_TIMEOUT";
constexpr std::chrono::milliseconds kDefaultLockTimeout{30000};

// How a lock that is held by another process is waited for.
struct LockWait {
    // How long to wait before giving up; zero tries once.
    std::chrono::milliseconds timeout = kDefaultLockTimeout;
    // After this long, one line on notice says what the wait is for.
    std::chrono::milliseconds notice_after{1000};
    std::ostream* notice = nullptr;  // null: the wait is silent
    std::string program = "vidsyn";  // the notice's first word
    // What the timeout was set from, for the notice ("VIDSYN_LOCK_TIMEOUT=5"); empty for
    // the default.
    std::string setting;
    // Why the setting cannot be used; a lock with this wait is then not taken at all, and its
    // problem() says this.
    std::string error;
};

// The longest wait VIDSYN_LOCK_TIMEOUT may ask for, in seconds (about 115 days).
constexpr double kLongestLockTimeoutSeconds = 1e7;

// The wait of the programs that write into a machine folder: VIDSYN_LOCK_TIMEOUT seconds
// (a decimal number from 0 to kLongestLockTimeoutSeconds, fractions allowed; 30 when it is
// not set or empty), with the notice on standard error. Any other value (text, a negative
// number, nan, inf, a number too large) is an error that names the variable and the range.
LockWait DefaultLockWait(const char* program = "vidsyn");

class FolderLock {
  public:
    // Locks folder/file_name, creating the file when needed; with wait, as DefaultLockWait
    // says, otherwise only when it is free now. opened() is false when the file cannot be
    // opened; held() is false when another process holds the lock.
    FolderLock(const std::filesystem::path& folder, const char* file_name, bool wait);
    FolderLock(const std::filesystem::path& folder, const char* file_name, const LockWait& wait);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool opened() const { return fd_ >= 0; }
    bool held() const { return held_; }
    const std::filesystem::path& file() const { return file_; }
    // Why the lock is not held, for a message after the lock file's name: "cannot be opened:
    // ...", or "is held by process 1234 (waited 30 s; VIDSYN_LOCK_TIMEOUT sets how long)", or
    // "is not locked: VIDSYN_LOCK_TIMEOUT=abc is not ..." for an unusable wait.
    // Empty while it is held.
    const std::string& problem() const { return problem_; }

  private:
    void Acquire(const LockWait& wait);
    bool TryLock();
    void RecordHolder();

    std::filesystem::path file_;
    int fd_ = -1;
    bool held_ = false;
    std::string problem_;
};

}  // namespace simpc
