// The handle table of the simulated KERNEL file functions and the operations on it.
#include "simpc/dos_drives.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

namespace simpc {
namespace fs = std::filesystem;
using vidsyn::HFILE;
using vidsyn::HFILE_ERROR;
using vidsyn::kLreadError;

namespace {

// DOS error codes returned by the remove and rename functions.
constexpr std::int16_t kErrorFileNotFound = 2;
constexpr std::int16_t kErrorAccessDenied = 5;
constexpr std::int16_t kErrorNotSameDevice = 0x11;

// Renames without replacing an entry that appeared since it was looked at, where the host's
// file system can; elsewhere the look before decides.
int RenameNew(const HostEntry& from, const HostEntry& to) {
    if (::renameat2(from.folder.get(), from.name, to.folder.get(), to.name, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    return ::renameat(from.folder.get(), from.name, to.folder.get(), to.name);
}

// Whether names may be added to or taken from the entry's folder: not when the folder lacks
// its owner's write permission. The host lets its superuser change such a folder all the
// same; a machine folder answers alike whoever runs the simulated PC, as Windows on the same
// files does for a user.
bool FolderWritable(const HostEntry& entry) {
    struct stat status;
    return ::fstat(entry.folder.get(), &status) == 0 && (status.st_mode & S_IWUSR) != 0;
}

}  // namespace

DosDrives::DosDrives(fs::path machine_root) : DosDrives(std::move(machine_root), false) {}

// A write the host's file size limit stops comes back short, as DOS reports a full disk.
DosDrives::DosDrives(fs::path root, bool host_mode)
    : root_(std::move(root)), host_mode_(host_mode) {
    FailWritesPastFileSizeLimit();
}

DosDrives DosDrives::HostFiles() {
    return DosDrives(fs::path(), true);
}

DosDrives::DosDrives(DosDrives&& other) noexcept
    : root_(std::move(other.root_)),
      host_mode_(other.host_mode_),
      current_(other.current_),
      files_(other.files_),
      opens_(std::move(other.opens_)),
      kept_(std::move(other.kept_)) {
    for (OpenFile& file : other.files_) file = OpenFile{};
}

DosDrives::~DosDrives() {
    for (OpenFile& file : files_)
        if (file.descriptor >= 0 && file.kept < 0) ::close(file.descriptor);
}

void DosDrives::Count(Counts& counts, const char* path, const DosPath* dos) {
    char room[DosPath::kRoom];
    const std::string_view key = dos ? dos->Key(room) : std::string_view(path);
    auto it = counts.find(key);
    if (it == counts.end()) it = counts.emplace(std::string(key), 0).first;
    ++it->second;
}

bool DosDrives::Locate(const char* path, bool may_be_missing, HostEntry& entry) const {
    if (!path || !*path) return false;
    if (host_mode_) return FindHostEntry(path, may_be_missing, entry);
    const auto dos = ParseDosPath(path, current_);
    return dos && FindDosEntry(root_.c_str(), *dos, may_be_missing, entry);
}

std::optional<fs::path> DosDrives::HostPath(const char* path, bool may_be_missing) const {
    if (!path || !*path) return std::nullopt;
    if (host_mode_) return fs::path(path);
    HostEntry entry;
    if (!Locate(path, may_be_missing, entry)) return std::nullopt;
    return root_ / entry.relative;
}

std::optional<std::string> DosDrives::FullPath(const char* path) const {
    if (!path) return std::nullopt;
    if (host_mode_) return std::string(path);
    auto dos = ParseDosPath(path, current_);
    if (!dos) return std::nullopt;
    return std::string(dos->Text());
}

bool DosDrives::SetCurrentDirectory(const char* path) {
    if (host_mode_ || !path) return false;
    auto dos = ParseDosPath(path, current_, true);
    HostEntry entry;
    if (!dos || !FindDosEntry(root_.c_str(), *dos, false, entry) || !entry.folder_entry())
        return false;
    current_ = *dos;
    return true;
}

std::vector<std::string> DosDrives::DriveRoots() const {
    std::vector<std::string> roots;
    if (host_mode_) return roots;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        DosPath root;
        root.text[0] = letter;
        HostEntry entry;
        if (FindDosEntry(root_.c_str(), root, false, entry) && entry.folder_entry())
            roots.emplace_back(root.Text());
    }
    return roots;
}

int DosDrives::OpensOf(const std::string& path) const {
    const auto dos = host_mode_ ? std::nullopt : ParseDosPath(path, current_);
    char room[DosPath::kRoom];
    auto it = opens_.find(dos ? dos->Key(room) : std::string_view(path));
    return it == opens_.end() ? 0 : it->second;
}

int DosDrives::open_handle_count() const {
    int count = 0;
    for (const OpenFile& file : files_) count += file.in_use();
    return count;
}

HFILE DosDrives::Attach(int descriptor, bool can_read, bool can_write, int kept) {
    for (int i = 0; i < kMaxOpen; ++i) {
        OpenFile& file = files_[i];
        if (file.in_use()) continue;
        file.descriptor = descriptor;
        file.can_read = can_read;
        file.can_write = can_write;
        file.position = 0;
        file.kept = kept;
        return static_cast<HFILE>(kFirstHandle + i);
    }
    if (kept >= 0)
        kept_->Release(kept);
    else
        ::close(descriptor);
    return HFILE_ERROR;
}

DosDrives::OpenFile* DosDrives::Find(HFILE file) {
    const int i = file - kFirstHandle;
    if (i < 0 || i >= kMaxOpen || !files_[i].in_use()) return nullptr;
    return &files_[i];
}

HFILE DosDrives::Lopen(const char* path, std::uint16_t mode) {
    if (!path) path = "";
    const auto dos = host_mode_ ? std::nullopt : ParseDosPath(path, current_);
    Count(opens_, path, dos ? &*dos : nullptr);
    const std::uint16_t access = mode & 0x0003;  // the share bits above are not modelled
    if (access > vidsyn::OF_READWRITE || (!host_mode_ && !dos)) return HFILE_ERROR;
    if (access == vidsyn::OF_READ) return OpenForReading(path, dos ? &*dos : nullptr);
    const int flags = access == vidsyn::OF_READ ? O_RDONLY : O_RDWR;
    Descriptor file(host_mode_ ? OpenHostFile(path, flags)
                               : OpenDosFile(root_.c_str(), *dos, flags));
    struct stat status;
    if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return HFILE_ERROR;
    // DOS refuses to open a read-only file for writing (access denied).
    if (access != vidsyn::OF_READ && (status.st_mode & S_IWUSR) == 0) return HFILE_ERROR;
    return Attach(file.Release(), access != vidsyn::OF_WRITE, access != vidsyn::OF_READ);
}

// The kept descriptor is looked up by the host path the open would take: in one call, when
// no name on the way is a link and every name is spelled as the host spells it. A path found
// any other way is opened afresh every time, as the exact spelling may appear beside it.
HFILE DosDrives::OpenForReading(const char* path, const DosPath* dos) {
    char whole[PATH_MAX];
    const char* key = path;
    if (!host_mode_ && !WholeHostPath(root_.c_str(), *dos, whole)) key = nullptr;
    if (!host_mode_ && key) key = whole;
    if (key) {
        const int entry = kept_->Find(key);
        if (entry >= 0) return Attach(kept_->descriptor(entry), true, false, entry);
    }
    bool by_whole_path = host_mode_;
    Descriptor file(host_mode_ ? OpenHostFile(path, O_RDONLY)
                               : OpenDosFile(root_.c_str(), *dos, O_RDONLY, &by_whole_path));
    struct stat status;
    if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return HFILE_ERROR;
    if (key && by_whole_path) {
        const int entry = kept_->Keep(key, file.get(), status);
        if (entry >= 0) return Attach(file.Release(), true, false, entry);
    }
    return Attach(file.Release(), true, false);
}

// The attributes (read-only, hidden, system) are not given to new files: every file created
// is a normal one. An existing read-only file is not created over.
HFILE DosDrives::Lcreat(const char* path, std::uint16_t /*attributes*/) {
    if (!path) path = "";
    HostEntry entry;
    if (!Locate(path, true, entry)) return HFILE_ERROR;
    if (entry.exists && (!entry.regular() || entry.read_only())) return HFILE_ERROR;
    if (!entry.exists && !FolderWritable(entry)) return HFILE_ERROR;
    int descriptor;
    do {
        descriptor = ::openat(
            entry.folder.get(), entry.name,
            O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    } while (descriptor < 0 && errno == EINTR);
    Descriptor file(descriptor);
    struct stat status;
    if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return HFILE_ERROR;
    return Attach(file.Release(), true, true);
}

// A regular file answers a read in full up to its end, so one read call does; a shorter
// answer is the end of the file.
std::uint16_t DosDrives::Lread(HFILE file, void* buffer, std::uint16_t count) {
    OpenFile* open = Find(file);
    if (!open || !open->can_read || (!buffer && count > 0)) return kLreadError;
    if (count == 0) return 0;
    ssize_t n;
    do {
        n = ::pread(open->descriptor, buffer, count, static_cast<off_t>(open->position));
    } while (n < 0 && errno == EINTR);
    if (n < 0) return kLreadError;
    open->position += n;
    return static_cast<std::uint16_t>(n);
}

// A write that stops part of the way (a full disk) reports what was written; one that
// writes nothing reports the error.
std::uint16_t DosDrives::Lwrite(HFILE file, const void* buffer, std::uint16_t count) {
    OpenFile* open = Find(file);
    if (!open || !open->can_write || (!buffer && count > 0)) return kLreadError;
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(open->descriptor, static_cast<const char*>(buffer) + done,
                                   count - done, static_cast<off_t>(open->position));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (done == 0) return kLreadError;
            break;
        }
        done += static_cast<std::size_t>(n);
        open->position += n;
    }
    return static_cast<std::uint16_t>(done);
}

std::int32_t DosDrives::Llseek(HFILE file, std::int32_t offset, std::int16_t origin) {
    OpenFile* open = Find(file);
    if (!open) return -1;
    std::int64_t base = 0;
    if (origin == vidsyn::SEEK_FROM_CURRENT) {
        base = open->position;
    } else if (origin == vidsyn::SEEK_FROM_END) {
        // The size as the host has it now; the descriptor's own offset is never used (reads
        // and writes give their position), so moving it to the end disturbs nothing.
        const off_t end = ::lseek(open->descriptor, 0, SEEK_END);
        if (end < 0) return -1;
        base = end;
    } else if (origin != vidsyn::SEEK_FROM_START) {
        return -1;
    }
    const std::int64_t target = base + offset;
    if (base < 0 || target < 0 || target > INT32_MAX) return -1;
    open->position = target;
    return static_cast<std::int32_t>(target);
}

HFILE DosDrives::CommitFile(HFILE file) {
    OpenFile* open = Find(file);
    if (!open) return HFILE_ERROR;
    return FlushToDisk(open->descriptor) == 0 ? 0 : HFILE_ERROR;
}

HFILE DosDrives::Lclose(HFILE file) {
    OpenFile* open = Find(file);
    if (!open) return HFILE_ERROR;
    if (open->kept >= 0) {
        kept_->Release(open->kept);
        *open = OpenFile{};
        return 0;
    }
    const int result = ::close(open->descriptor);
    *open = OpenFile{};
    return result == 0 ? 0 : HFILE_ERROR;
}

std::int16_t DosDrives::RemoveFile(const char* path) {
    HostEntry entry;
    if (!Locate(path, false, entry) || !entry.regular()) return kErrorFileNotFound;
    if (entry.read_only() || !FolderWritable(entry)) return kErrorAccessDenied;
    if (::unlinkat(entry.folder.get(), entry.name, 0) != 0) return kErrorAccessDenied;
    kept_->Forget();  // a descriptor of the removed file would hold its space
    // Written through as a rename is: the name is gone from the disk when the call returns
    // (a failed flush leaves it removed, as the host reports it).
    FlushToDisk(entry.folder.get());
    return 0;
}

std::int16_t DosDrives::RenameFile(const char* from, const char* to) {
    return Move(from, to, false);
}

std::int16_t DosDrives::ReplaceFile(const char* from, const char* to) {
    return Move(from, to, true);
}

std::int16_t DosDrives::ReplaceFileAtStart(const char* from, const char* to) {
    return Move(from, to, true, true);
}

std::int16_t DosDrives::Move(const char* from, const char* to, bool replace, bool over_read_only) {
    HostEntry source;
    if (!Locate(from, false, source) || !source.regular()) return kErrorFileNotFound;
    if (!host_mode_) {
        const auto to_dos = ParseDosPath(to ? to : "", current_);
        if (!to_dos) return kErrorAccessDenied;
        if (ParseDosPath(from, current_)->drive() != to_dos->drive()) return kErrorNotSameDevice;
    }
    HostEntry target;
    if (!Locate(to, true, target)) return kErrorAccessDenied;
    if (target.exists && (!replace || !target.regular() || (target.read_only() && !over_read_only)))
        return kErrorAccessDenied;
    if (!FolderWritable(source) || !FolderWritable(target)) return kErrorAccessDenied;
    // The host's rename puts the new file in place in one step, so a replaced file is
    // either the old one or the new one.
    const int result =
        replace ? ::renameat(source.folder.get(), source.name, target.folder.get(), target.name)
                : RenameNew(source, target);
    if (result != 0) return kErrorAccessDenied;
    kept_->Forget();  // a descriptor of a replaced file would hold its space
    // Written through: the new name is on the disk when the call returns. A flush that fails
    // leaves the rename done, as the host reports it; only its survival of a power loss is
    // then not known.
    FlushToDisk(target.folder.get());
    if (!SameFolder(source.folder.get(), target.folder.get())) FlushToDisk(source.folder.get());
    return 0;
}

}  // namespace simpc
