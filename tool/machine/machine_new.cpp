// Making a machine folder from the bundled example machine.
#include "tool/machine/machine_new.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>

#include "tool/base/tool_context.h"
#include "tool/machine/machine_session.h"

namespace vidsyn_tool {

namespace fs = std::filesystem;

namespace {

constexpr int kDeepest = 32;  // folders in folders the example may hold

template <typename Call>
auto Retry(Call call) {
    decltype(call()) result;
    do result = call();
    while (result < 0 && errno == EINTR);
    return result;
}

// Why a copy failed: the file it failed on and the system's reason.
struct CopyFailure {
    std::string file;
    int error = 0;
};

bool Fail(CopyFailure& failure, const fs::path& file) {
    failure = {file.string(), errno};
    return false;
}

// Copies one file's bytes into a new file, created with the owner's write permission added to
// the example's (an installed example may be read-only) and flushed to the disk.
bool CopyFile(const fs::path& from, const fs::path& to, mode_t mode, CopyFailure& failure) {
    const int in = Retry([&] { return ::open(from.c_str(), O_RDONLY | O_CLOEXEC); });
    if (in < 0) return Fail(failure, from);
    const int out = Retry([&] {
        return ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      (mode & 07777) | S_IWUSR | S_IRUSR);
    });
    if (out < 0) {
        Fail(failure, to);
        ::close(in);
        return false;
    }
    bool done = true;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = Retry([&] { return ::read(in, buffer, sizeof buffer); });
        if (got < 0) {
            done = Fail(failure, from);
            break;
        }
        if (got == 0) break;
        for (ssize_t put = 0; done && put < got;) {
            const ssize_t n = Retry([&] { return ::write(out, buffer + put, got - put); });
            if (n <= 0) {
                if (n == 0) errno = EIO;
                done = Fail(failure, to);
            }
            put += n > 0 ? n : 0;
        }
        if (!done) break;
    }
    if (done && Retry([&] { return ::fsync(out); }) != 0) done = Fail(failure, to);
    if (::close(out) != 0 && done) done = Fail(failure, to);
    ::close(in);
    return done;
}

bool FlushFolder(const fs::path& folder, CopyFailure& failure) {
    const int fd =
        Retry([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) return Fail(failure, folder);
    const bool done = Retry([&] { return ::fsync(fd); }) == 0;
    if (!done) Fail(failure, folder);
    ::close(fd);
    return done;
}

// Copies the folder from into the new folder to, each file and folder flushed once its
// entries are written.
bool CopyFolder(const fs::path& from, const fs::path& to, int depth, CopyFailure& failure) {
    struct stat status {};
    if (::stat(from.c_str(), &status) != 0) return Fail(failure, from);
    if (depth > kDeepest) {
        errno = ELOOP;
        return Fail(failure, from);
    }
    if (::mkdir(to.c_str(), (status.st_mode & 07777) | S_IRWXU) != 0) return Fail(failure, to);
    std::error_code ec;
    for (fs::directory_iterator it(from, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const fs::path source = it->path();
        const fs::path target = to / source.filename();
        struct stat entry {};
        if (::stat(source.c_str(), &entry) != 0) return Fail(failure, source);
        const bool copied = S_ISDIR(entry.st_mode)
                                ? CopyFolder(source, target, depth + 1, failure)
                                : CopyFile(source, target, entry.st_mode, failure);
        if (!copied) return false;
    }
    if (ec) {
        failure = {from.string(), ec.value()};
        return false;
    }
    return FlushFolder(to, failure);
}

// Puts the built folder in place under its name, unless something took the name meanwhile.
bool RenameIntoPlace(const fs::path& built, const fs::path& dir) {
    if (::renameat2(AT_FDCWD, built.c_str(), AT_FDCWD, dir.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace rename: rename() replaces only an empty folder.
    struct stat status {};
    if (::lstat(dir.c_str(), &status) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(built.c_str(), dir.c_str()) == 0;
}

}  // namespace

int MakeMachineFolder(const fs::path& example, const fs::path& dir, bool json, std::ostream& out,
                      std::ostream& err) {
    std::error_code ec;
    const fs::path name = dir.filename();
    if (name.empty() || name == "." || name == "..") {
        err << "vidsyn: " << dir.string()
            << ": names no new folder; machine new makes one (give it a name: DIR/NAME)\n";
        return kExitNotFound;
    }
    if (fs::symlink_status(dir, ec).type() != fs::file_type::not_found) {
        err << "vidsyn: " << dir.string()
            << ": already exists; machine new makes a new folder (remove it or name another)\n";
        return kExitNotFound;
    }
    // The folder is built under a name of its own beside DIR and renamed into place whole:
    // an interrupted run leaves no DIR, and the next run removes what it left.
    const fs::path parent = dir.has_parent_path() ? dir.parent_path() : fs::path(".");
    if (!fs::is_directory(parent, ec)) {
        err << "vidsyn: " << dir.string() << ": its folder " << parent.string()
            << " is not there; machine new makes only the last folder of DIR\n";
        return kExitNotFound;
    }
    const fs::path built = parent / ("." + name.string() + ".new");
    fs::remove_all(built, ec);
    CopyFailure failure;
    bool done = CopyFolder(example, built, 0, failure) && FlushFolder(parent, failure);
    if (done && !RenameIntoPlace(built, dir)) done = Fail(failure, dir);
    if (!done) {
        err << "vidsyn: cannot make " << dir.string() << " from " << example.string() << ": "
            << failure.file << ": " << std::strerror(failure.error) << "\n";
        fs::remove_all(built, ec);
        return kExitNotFound;
    }
    // The new name is an entry of the parent folder: flushed, it survives a crash.
    if (!FlushFolder(parent, failure)) {
        err << "vidsyn: " << dir.string() << " is made, but its folder " << parent.string()
            << " could not be flushed to the disk (" << std::strerror(failure.error)
            << "): a crash of the system now may lose it\n";
        return kExitNotFound;
    }
    if (json)
        out << nlohmann::json{{"folder", dir.string()}, {"from", example.string()}}.dump() << "\n";
    else
        out << "machine folder " << dir.string() << " made from " << example.string()
            << "\nrun the library on it with: vidsyn --machine " << dir.string() << " COMMAND\n";
    return kExitOk;
}

void DefineMachineNewCommand(CLI::App& command, ToolOptions& options, int* exit_code) {
    auto dir = std::make_shared<std::string>();
    command.add_option("DIR", *dir, "the new machine folder (must not exist)")->required();
    command.callback([&options, dir, exit_code] {
        *exit_code =
            MakeMachineFolder(ExampleMachineFolder(), *dir, options.json, std::cout, std::cerr);
    });
}

}  // namespace vidsyn_tool
