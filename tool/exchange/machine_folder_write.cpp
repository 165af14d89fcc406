// The replacement of a file through a new file and rename.
#include "tool/exchange/machine_folder_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "simpc/host_names.h"

namespace vidsyn_tool {

namespace fs = std::filesystem;

namespace {

bool WriteAll(int fd, const std::string& content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool FlushFolder(const fs::path& folder) {
    return simpc::FlushFolder(folder.c_str());
}

Replacement ReplaceFileContent(const fs::path& file, const std::string& content, std::string& error,
                               FolderFlush flush) {
    struct stat existing {};
    const bool exists = ::stat(file.c_str(), &existing) == 0;
    // Read-only as DOS has it: no write permission for the owner (which a superuser's
    // access() would not report).
    if (exists && !(existing.st_mode & S_IWUSR)) {
        error = file.string() + " is read-only; it was not changed";
        return Replacement::kUnchanged;
    }
    // A file size limit fails the write (EFBIG) rather than ending the program half-way.
    simpc::FailWritesPastFileSizeLimit();
    const fs::path fresh = file.string() + ".new";
    const mode_t mode = exists ? existing.st_mode & 0777 : 0644;
    // A link planted under the new name is not followed: the open fails instead.
    const int fd =
        ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        error = "cannot create " + fresh.string() + ": " + std::strerror(errno);
        return Replacement::kUnchanged;
    }
    const bool written = WriteAll(fd, content) && simpc::FlushToDisk(fd) == 0;
    const int saved = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(fresh.c_str(), file.c_str()) != 0) {
        error = "cannot write " + file.string() + ": " + std::strerror(!written ? saved : errno) +
                "; it was not changed";
        ::unlink(fresh.c_str());
        return Replacement::kUnchanged;
    }
    // The rename is an entry of the folder: until the folder is on the disk, a crash of the
    // system may leave the old file in place.
    if (!flush(file.parent_path())) {
        error = file.string() + " holds the new content, but its folder could not be flushed " +
                "to the disk (" + std::strerror(errno) +
                "): a crash now may bring the old file back";
        return Replacement::kNotFlushed;
    }
    return Replacement::kReplaced;
}

}  // namespace vidsyn_tool
