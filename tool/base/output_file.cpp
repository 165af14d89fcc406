// Output files published whole: a fresh file beside the old one, flushed and renamed over it.
#include "tool/base/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace vidsyn_tool {

namespace {

constexpr int kMostLinks = 40;  // as many as the system itself follows in one path

std::string Cause(int error_number) {
    return std::strerror(error_number);
}

// Retries a call that a signal cut short.
template <typename Call>
auto Retry(Call call) {
    decltype(call()) result;
    do result = call();
    while (result < 0 && errno == EINTR);
    return result;
}

// Writes all of content; false, with errno set, at the first write that fails or writes
// nothing.
bool WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t n = Retry([&] { return ::write(fd, content.data(), content.size()); });
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The folder part of a path: "." for a bare name, "/" for a name in the root.
std::string FolderOf(const std::string& path) {
    const std::size_t cut = path.rfind('/');
    if (cut == std::string::npos) return ".";
    if (cut == 0) return "/";
    return path.substr(0, cut);
}

std::string NameOf(const std::string& path) {
    const std::size_t cut = path.rfind('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Follows symbolic links from path to the name that is no link (which may not exist yet).
// false, with error set, for a loop or a link that cannot be read.
bool FollowLinks(const std::string& path, std::string& target, struct stat& status, bool& exists,
                 std::string& error) {
    target = path;
    for (int links = 0; links <= kMostLinks; ++links) {
        if (::lstat(target.c_str(), &status) != 0) {
            if (errno != ENOENT) {
                error = "cannot write " + path + ": " + Cause(errno);
                return false;
            }
            exists = false;
            return true;
        }
        if (!S_ISLNK(status.st_mode)) {
            exists = true;
            return true;
        }
        char link[4096];
        const ssize_t length = ::readlink(target.c_str(), link, sizeof link);
        if (length < 0 || static_cast<std::size_t>(length) >= sizeof link) {
            error = "cannot write " + path + ": its symbolic link " + target + " cannot be read (" +
                    Cause(length < 0 ? errno : ENAMETOOLONG) + ")";
            return false;
        }
        const std::string next(link, static_cast<std::size_t>(length));
        target = next[0] == '/' ? next : FolderOf(target) + "/" + next;
    }
    error = "cannot write " + path + ": " + Cause(ELOOP);
    return false;
}

// A local socket takes the bytes as a connection's stream.
bool WriteToSocket(const std::string& target, std::string_view content, std::string& why) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (target.size() >= sizeof address.sun_path) {
        why = "the socket's name is too long to connect to";
        return false;
    }
    std::memcpy(address.sun_path, target.c_str(), target.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = Cause(errno);
        return false;
    }
    bool done =
        Retry([&] {
            return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        }) == 0;
    // MSG_NOSIGNAL: a reader that went away is EPIPE, not the end of the program.
    while (done && !content.empty()) {
        const ssize_t n =
            Retry([&] { return ::send(fd, content.data(), content.size(), MSG_NOSIGNAL); });
        if (n <= 0) {
            if (n == 0) errno = EIO;
            done = false;
        } else {
            content.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    if (!done) why = Cause(errno);
    ::close(fd);
    return done;
}

// A device or a FIFO is written where it is: it is no file to replace, and a FIFO's reader
// waits on this one.
bool WriteInPlace(const std::string& path, const std::string& target, const struct stat& status,
                  std::string_view content, std::string& error) {
    std::string why;
    bool done;
    if (S_ISSOCK(status.st_mode)) {
        done = WriteToSocket(target, content, why);
    } else {
        const int fd =
            Retry([&] { return ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC); });
        done = fd >= 0 && WriteAll(fd, content);
        if (!done) why = Cause(errno);
        if (fd >= 0 && ::close(fd) != 0 && done) {
            why = Cause(errno);
            done = false;
        }
    }
    if (!done) error = "cannot write " + path + ": " + why;
    return done;
}

// A write to a closed pipe fails with EPIPE while SIGPIPE is ignored; the program's own
// handling of the signal is put back afterwards.
bool WriteStandardOutput(std::string_view content, std::string& error) {
    std::cout.flush();
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &before);
    bool done = static_cast<bool>(std::cout) && WriteAll(STDOUT_FILENO, content);
    const int saved = errno;
    ::sigaction(SIGPIPE, &before, nullptr);
    if (!done) error = "cannot write to standard output: " + Cause(std::cout ? saved : EIO);
    return done;
}

bool FlushFolder(const std::string& folder) {
    const int fd =
        Retry([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) return false;
    const int result = Retry([&] { return ::fsync(fd); });
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return result == 0;
}

// The fresh file beside target, created new (never through a link someone left there): a
// fresh file a killed run left behind is removed first.
int CreateFresh(const std::string& fresh, mode_t mode) {
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    int fd = Retry([&] { return ::open(fresh.c_str(), kFlags, mode); });
    if (fd < 0 && errno == EEXIST && ::unlink(fresh.c_str()) == 0)
        fd = Retry([&] { return ::open(fresh.c_str(), kFlags, mode); });
    return fd;
}

bool Replace(const std::string& path, const std::string& target, bool exists,
             const struct stat& status, std::string_view content, std::string& error) {
    const std::string unchanged = exists ? "; it was not changed" : "";
    if (exists && (!(status.st_mode & S_IWUSR) || ::access(target.c_str(), W_OK) != 0)) {
        error = "cannot write " + path + ": it is read-only; it was not changed";
        return false;
    }
    const std::string folder = FolderOf(target);
    const std::string fresh =
        (target.find('/') == std::string::npos ? "" : folder + "/") + "." + NameOf(target) + ".new";
    const int fd = CreateFresh(fresh, 0600);
    if (fd < 0) {
        const int saved = errno;
        struct stat folder_status {};
        error = "cannot write " + path + ": " +
                (::stat(folder.c_str(), &folder_status) != 0
                     ? "its folder " + folder + " cannot be used (" + Cause(errno) + ")"
                     : Cause(saved)) +
                unchanged;
        return false;
    }
    // The fresh file gets the old file's permissions (and owner, where that may be given), or
    // those of a new file under the umask.
    mode_t mode;
    if (exists) {
        mode = status.st_mode & 07777;
        if (status.st_uid != ::geteuid() || status.st_gid != ::getegid()) {
            const int ignored = ::fchown(fd, status.st_uid, status.st_gid);
            static_cast<void>(ignored);  // a user who may not give it away keeps it
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool done =
        ::fchmod(fd, mode) == 0 && WriteAll(fd, content) && Retry([&] { return ::fsync(fd); }) == 0;
    int saved = errno;
    if (::close(fd) != 0 && done) {
        saved = errno;
        done = false;
    }
    if (done && ::rename(fresh.c_str(), target.c_str()) != 0) {
        saved = errno;
        done = false;
    }
    if (!done) {
        ::unlink(fresh.c_str());
        error = "cannot write " + path + ": " + Cause(saved) + unchanged;
        return false;
    }
    // The rename is an entry of the folder: until the folder is on the disk, a crash of the
    // system may bring the old file back.
    if (!FlushFolder(folder)) {
        error = path + " holds the new content, but its folder " + folder +
                " could not be flushed to the disk (" + Cause(errno) +
                "): a crash of the system now may bring the old file back";
        return false;
    }
    return true;
}

}  // namespace

void FailWritesPastFileSizeLimit() {
    static const bool done = [] {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        return ::sigaction(SIGXFSZ, &ignore, nullptr) == 0;
    }();
    static_cast<void>(done);
}

bool PublishOutputFile(const std::string& path, std::string_view content, std::string& error) {
    FailWritesPastFileSizeLimit();
    if (path == "-") return WriteStandardOutput(content, error);
    if (path.empty() || path.back() == '/') {
        error = "cannot write " + (path.empty() ? std::string("a file without a name")
                                                : path + ": it names a folder");
        return false;
    }
    std::string target;
    struct stat status {};
    bool exists = false;
    if (!FollowLinks(path, target, status, exists, error)) return false;
    if (exists && S_ISDIR(status.st_mode)) {
        error = "cannot write " + path + ": it is a folder";
        return false;
    }
    if (exists && !S_ISREG(status.st_mode))
        return WriteInPlace(path, target, status, content, error);
    return Replace(path, target, exists, status, content, error);
}

}  // namespace vidsyn_tool
