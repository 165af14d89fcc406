// Opening and finding host files of DOS paths, from the machine folder down, at every call.
#include "simpc/host_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

namespace simpc {

namespace {

constexpr std::size_t kNameRoom = NAME_MAX + 1;
// A file open neither waits for a FIFO's other end nor makes a terminal the process's own.
constexpr int kFileFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

template <typename Call>
int Retry(Call call) {
    int result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

// Set once the kernel reports that it has no openat2; every path is then walked by name.
std::atomic<bool> g_no_openat2{false};

// Opens relative (names separated by '/') from folder by its exact spelling, refusing links
// and, with beneath, anything outside folder.
int OpenNoLinks(int folder, const char* relative, int flags, bool beneath) {
    if (g_no_openat2.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_NO_SYMLINKS | (beneath ? RESOLVE_BENEATH : 0);
    const int descriptor = Retry([&] {
        return static_cast<int>(::syscall(SYS_openat2, folder, relative, &how, sizeof how));
    });
    if (descriptor < 0 && errno == ENOSYS) g_no_openat2.store(true, std::memory_order_relaxed);
    return descriptor;
}

int OpenBeneath(int folder, const char* relative, int flags) {
    return OpenNoLinks(folder, relative, flags, true);
}

char UpperChar(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameWithoutCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperChar(a[i]) != UpperChar(b[i])) return false;
    return true;
}

// Copies name with its terminating NUL into room; false when it does not fit.
bool CopyName(std::string_view name, char (&room)[kNameRoom]) {
    if (name.size() >= kNameRoom) return false;
    std::memcpy(room, name.data(), name.size());
    room[name.size()] = '\0';
    return true;
}

// Reads folder from its start for the names that match name without regard to case, and
// writes the one that wins into match: the exact spelling, else the first in sorted order.
// A folder that cannot be read holds no match.
bool FindWithoutCase(int folder, std::string_view name, char (&match)[kNameRoom]) {
    if (::lseek(folder, 0, SEEK_SET) < 0) return false;
    alignas(8) char block[8192];
    bool found = false;
    for (;;) {
        const ssize_t size = ::getdents64(folder, block, sizeof block);
        if (size <= 0) break;
        for (ssize_t at = 0; at < size;) {
            unsigned short length = 0;
            std::memcpy(&length, block + at + offsetof(dirent64, d_reclen), sizeof length);
            const std::string_view entry(block + at + offsetof(dirent64, d_name));
            at += length;
            if (!SameWithoutCase(entry, name)) continue;
            if (entry == name) return CopyName(entry, match);
            if (!found || entry < std::string_view(match)) found = CopyName(entry, match);
        }
    }
    return found;
}

// Opens name in folder with flags, by its exact spelling or else the match that wins, never
// through a link; the name as the host spells it goes into spelled.
int OpenName(int folder, std::string_view name, int flags, char (&spelled)[kNameRoom]) {
    if (!CopyName(name, spelled)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const auto open = [&] { return ::openat(folder, spelled, flags | O_NOFOLLOW | O_CLOEXEC); };
    const int descriptor = Retry(open);
    if (descriptor >= 0 || errno != ENOENT) return descriptor;
    if (!FindWithoutCase(folder, name, spelled)) {
        errno = ENOENT;
        return -1;
    }
    return Retry(open);
}

// The DOS path as a path from the machine folder, names as written: "C/WINDOWS/SYSTEM.INI"
// ("C" for a drive root).
std::size_t RelativeText(const DosPath& path, char (&room)[DosPath::kRoom]) {
    std::size_t size = 0;
    room[size++] = path.drive();
    if (!path.Names().empty()) room[size++] = '/';
    for (char c : path.Names()) room[size++] = c == '\\' ? '/' : c;
    room[size] = '\0';
    return size;
}

// Opens the folders of relative ("C/WINDOWS"), from root down, and appends their names as
// the host spells them to spelled (from its position size).
int OpenFolders(int root, char (&relative)[DosPath::kRoom], char (&spelled)[DosPath::kRoom],
                std::size_t& size) {
    const int whole = OpenBeneath(root, relative, kFolderFlags);
    if (whole >= 0) {
        size = std::strlen(relative);
        std::memcpy(spelled, relative, size + 1);
        return whole;
    }
    Descriptor current;
    std::string_view rest(relative);
    while (!rest.empty()) {
        const std::size_t cut = rest.find('/');
        const std::string_view name = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        char host_name[kNameRoom];
        const int next = OpenName(current ? current.get() : root, name, kFolderFlags, host_name);
        if (next < 0) return -1;
        current = Descriptor(next);
        if (size > 0) spelled[size++] = '/';
        std::memcpy(spelled + size, host_name, name.size());
        size += name.size();
        spelled[size] = '\0';
    }
    return current.Release();
}

int OpenFolder(const char* path) {
    return Retry([&] { return ::open(path, kFolderFlags); });
}

// Opens the file of relative ("C/WINDOWS/SYSTEM.INI") beneath root one folder at a time, for a
// path some name of which is not spelled as the host spells it (or is missing, or a link).
int OpenByNames(int root, char (&relative)[DosPath::kRoom], int flags) {
    char* const last = std::strrchr(relative, '/');
    if (!last) return -1;  // a drive root is no file
    *last = '\0';
    char spelled[DosPath::kRoom];
    std::size_t size = 0;
    const Descriptor folder(OpenFolders(root, relative, spelled, size));
    if (!folder) return -1;
    char name[kNameRoom];
    return OpenName(folder.get(), last + 1, flags, name);
}

int OpenByNames(const char* machine_root, char (&relative)[DosPath::kRoom], int flags) {
    const Descriptor root(OpenFolder(machine_root));
    return root ? OpenByNames(root.get(), relative, flags) : -1;
}

}  // namespace

Descriptor::~Descriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = other.Release();
    }
    return *this;
}

int Descriptor::Release() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
}

bool WholeHostPath(const char* machine_root, const DosPath& path, char (&whole)[PATH_MAX]) {
    char relative[DosPath::kRoom];
    const std::size_t size = RelativeText(path, relative);
    const std::size_t root_size = std::strlen(machine_root);
    if (root_size == 0 || root_size + 1 + size >= sizeof whole) return false;
    std::memcpy(whole, machine_root, root_size);
    whole[root_size] = '/';
    std::memcpy(whole + root_size + 1, relative, size + 1);
    return true;
}

int OpenDosFile(const char* machine_root, const DosPath& path, int flags, bool* by_whole_path) {
    if (by_whole_path) *by_whole_path = false;
    char relative[DosPath::kRoom];
    RelativeText(path, relative);
    flags |= kFileFlags;
    // The whole host path first, in one call: no name of it, the machine folder's own
    // included, may be a link. A link in the machine folder's path is allowed, so that one
    // makes the path be taken beneath the machine folder opened on its own.
    if (!*machine_root) return -1;  // no machine folder: never the host's own root
    char whole[PATH_MAX];
    if (WholeHostPath(machine_root, path, whole)) {
        const int descriptor = OpenNoLinks(AT_FDCWD, whole, flags, false);
        if (descriptor >= 0) {
            if (by_whole_path) *by_whole_path = true;
            return descriptor;
        }
        if (errno != ELOOP) return OpenByNames(machine_root, relative, flags);
    }
    const Descriptor root(OpenFolder(machine_root));
    if (!root) return -1;
    const int exact = OpenBeneath(root.get(), relative, flags);
    if (exact >= 0) return exact;
    return OpenByNames(root.get(), relative, flags);
}

int OpenHostFile(const char* path, int flags) {
    return Retry([&] { return ::open(path, flags | kFileFlags | O_NOFOLLOW); });
}

namespace {

// Looks name up in entry.folder: the exact spelling, else (without_case) the match that wins.
bool FindName(std::string_view name, bool may_be_missing, bool without_case, HostEntry& entry) {
    if (!CopyName(name, entry.name)) return false;
    const auto look = [&] {
        return ::fstatat(entry.folder.get(), entry.name, &entry.status, AT_SYMLINK_NOFOLLOW) == 0;
    };
    entry.exists = look();
    if (!entry.exists) {
        if (errno != ENOENT) return false;
        if (without_case && FindWithoutCase(entry.folder.get(), name, entry.name))
            entry.exists = look();
        if (!entry.exists) CopyName(name, entry.name);  // gone again: the name as written
    }
    if (entry.exists) return !S_ISLNK(entry.status.st_mode);
    return may_be_missing;
}

}  // namespace

bool FindDosEntry(const char* machine_root, const DosPath& path, bool may_be_missing,
                  HostEntry& entry) {
    Descriptor root(OpenFolder(machine_root));
    if (!root) return false;
    char relative[DosPath::kRoom];
    RelativeText(path, relative);
    char* const last = std::strrchr(relative, '/');
    const char* name = relative;
    std::size_t size = 0;
    if (last) {
        *last = '\0';
        name = last + 1;
        entry.folder = Descriptor(OpenFolders(root.get(), relative, entry.relative, size));
        if (!entry.folder) return false;
    } else {
        entry.folder = std::move(root);
    }
    if (!FindName(name, may_be_missing, true, entry)) return false;
    if (size > 0) entry.relative[size++] = '/';
    std::memcpy(entry.relative + size, entry.name, std::strlen(entry.name) + 1);
    return true;
}

bool FindHostEntry(const char* path, bool may_be_missing, HostEntry& entry) {
    const std::string_view text(path);
    const std::size_t cut = text.rfind('/');
    const std::string_view name = cut == std::string_view::npos ? text : text.substr(cut + 1);
    if (name.empty()) return false;
    if (cut == std::string_view::npos) {
        entry.folder = Descriptor(OpenFolder("."));
    } else if (cut == 0) {
        entry.folder = Descriptor(OpenFolder("/"));
    } else {
        if (cut >= PATH_MAX) return false;
        char folder[PATH_MAX];
        std::memcpy(folder, path, cut);
        folder[cut] = '\0';
        entry.folder = Descriptor(OpenFolder(folder));
    }
    return entry.folder && FindName(name, may_be_missing, false, entry);
}

void FailWritesPastFileSizeLimit() {
    static const bool done = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    static_cast<void>(done);
}

int FlushToDisk(int descriptor) {
    return Retry([&] { return ::fsync(descriptor); });
}

bool FlushFolder(const char* path) {
    const int folder = OpenFolder(path);
    if (folder < 0) return false;
    const int result = FlushToDisk(folder);
    const int saved = errno;  // the close must not hide why the flush failed
    ::close(folder);
    errno = saved;
    return result == 0;
}

bool SameFolder(int a, int b) {
    struct stat first {};
    struct stat second {};
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

}  // namespace simpc
