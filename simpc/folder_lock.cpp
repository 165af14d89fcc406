// The folder lock: flock on a file of the folder, tried again at short intervals while another
// process holds it, up to the wait's timeout.
#include "simpc/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include "simpc/host_names.h"

namespace simpc {

namespace {

using std::chrono::milliseconds;

// "30 s", "1.5 s".
std::string Seconds(milliseconds time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(time.count()) / 1000.0);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s + " s";
}

// The pause before the next try: short at first, so that a lock held for a moment costs
// little, then at most 20 ms, so that a waiter notices a release soon.
milliseconds PauseBeforeTry(int tries) {
    static constexpr int kPauses[] = {1, 2, 5, 10, 20};
    constexpr int kCount = static_cast<int>(sizeof kPauses / sizeof kPauses[0]);
    return milliseconds(kPauses[tries < kCount ? tries : kCount - 1]);
}

// The process id the holder keeps in the lock file, or 0 when the file names none.
long RecordedHolder(int fd) {
    char text[24] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    if (got <= 0) return 0;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    return pid > 0 && end != text && (*end == '\n' || *end == '\0') ? pid : 0;
}

// Empties the lock file. A file that cannot be emptied still locks; a waiter then names the
// holder it finds there, or none.
void Empty(int fd) {
    const int ignored = ::ftruncate(fd, 0);
    static_cast<void>(ignored);
}

std::string HolderText(int fd) {
    const long pid = RecordedHolder(fd);
    return pid > 0 ? "held by process " + std::to_string(pid) : "held by another process";
}

}  // namespace

LockWait DefaultLockWait(const char* program) {
    LockWait wait;
    wait.notice = &std::cerr;
    wait.program = program;
    const char* value = std::getenv(kLockTimeoutVariable);
    if (value == nullptr || *value == '\0') return wait;
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(value, &end);
    wait.setting = std::string(kLockTimeoutVariable) + "=" + value;
    // strtod also takes "nan", "inf" and hexadecimal numbers; only a finite number in the
    // range is a wait.
    const bool decimal = std::strpbrk(value, "xXnN") == nullptr;
    if (end == value || *end != '\0' || errno == ERANGE || !decimal || !(seconds >= 0) ||
        seconds > kLongestLockTimeoutSeconds) {
        wait.error = wait.setting + " is not a number of seconds from 0 to 10000000 (" +
                     "fractions allowed; unset, the wait is 30 s)";
        return wait;
    }
    wait.timeout = milliseconds(static_cast<long long>(std::llround(seconds * 1000)));
    return wait;
}

FolderLock::FolderLock(const std::filesystem::path& folder, const char* file_name, bool wait)
    : file_(folder / file_name) {
    LockWait once;
    once.timeout = milliseconds(0);
    Acquire(wait ? DefaultLockWait() : once);
}

FolderLock::FolderLock(const std::filesystem::path& folder, const char* file_name,
                       const LockWait& wait)
    : file_(folder / file_name) {
    Acquire(wait);
}

FolderLock::~FolderLock() {
    if (fd_ < 0) return;
    if (held_) Empty(fd_);  // the id goes before the lock does, so it never names a past holder
    ::close(fd_);           // closing the last descriptor releases the lock
}

bool FolderLock::TryLock() {
    int result = 0;
    do {
        result = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return true;
    if (errno != EWOULDBLOCK) problem_ = std::string("cannot be locked: ") + std::strerror(errno);
    return false;
}

void FolderLock::Acquire(const LockWait& wait) {
    if (!wait.error.empty()) {
        problem_ = "is not locked: " + wait.error;
        return;
    }
    fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        problem_ = std::string("cannot be opened: ") + std::strerror(errno);
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    bool noticed = false;
    for (int tries = 0;; ++tries) {
        if (TryLock()) {
            held_ = true;
            problem_.clear();
            RecordHolder();
            return;
        }
        if (!problem_.empty()) return;  // an error, not another holder
        const auto waited =
            std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
        if (waited >= wait.timeout) break;
        if (!noticed && waited >= wait.notice_after && wait.notice) {
            noticed = true;
            *wait.notice << wait.program << ": waiting for " << file_.string() << ", "
                         << HolderText(fd_)
                         << " (another program writing into the machine folder); giving up after "
                         << Seconds(wait.timeout)
                         << (wait.setting.empty() ? "" : " (" + wait.setting + ")") << std::endl;
        }
        std::this_thread::sleep_for(std::min(PauseBeforeTry(tries), wait.timeout - waited));
    }
    problem_ = "is " + HolderText(fd_);
    if (wait.timeout.count() > 0)
        problem_ += " (waited " + Seconds(wait.timeout) + "; " + kLockTimeoutVariable +
                    " sets how long, in seconds)";
}

// The holder's id, as text, is the whole content of the file while it is held.
void FolderLock::RecordHolder() {
    // A file size limit of 0 fails the write (the lock still holds) instead of ending the
    // program.
    FailWritesPastFileSizeLimit();
    const std::string pid = std::to_string(::getpid()) + "\n";
    Empty(fd_);
    if (::pwrite(fd_, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) Empty(fd_);
}

}  // namespace simpc
