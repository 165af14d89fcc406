// The handle table of the simulated KERNEL file functions and the operations on it.
#include "simpc/dos_drives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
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

bool IsRegularFile(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::regular;
}

bool HostExists(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// Flushes a host folder's entries to the disk, so that a rename in it survives a power loss.
bool FlushFolder(const fs::path& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return false;
    int result;
    do {
        result = ::fsync(descriptor);
    } while (result != 0 && errno == EINTR);
    ::close(descriptor);
    return result == 0;
}

// Opens a host file without following a symbolic link in its last name (the folders on the
// way were checked when the path was resolved).
int OpenHost(const char* host, int flags) {
    int descriptor;
    do {
        descriptor = ::open(host, flags | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

// A host file without its owner's write permission is what DOS calls a read-only file. The
// permission is looked at rather than left to the host, which lets a privileged user write
// any file.
bool IsReadOnly(const fs::path& path) {
    std::error_code ec;
    const fs::perms perms = fs::status(path, ec).permissions();
    return !ec && (perms & fs::perms::owner_write) == fs::perms::none;
}

}  // namespace

DosDrives::DosDrives(fs::path machine_root) : DosDrives(std::move(machine_root), false) {}

DosDrives::DosDrives(fs::path root, bool host_mode)
    : root_(std::move(root)), host_mode_(host_mode) {}

DosDrives DosDrives::HostFiles() {
    return DosDrives(fs::path(), true);
}

DosDrives::DosDrives(DosDrives&& other) noexcept
    : root_(std::move(other.root_)),
      host_mode_(other.host_mode_),
      current_(std::move(other.current_)),
      files_(std::move(other.files_)),
      opens_(std::move(other.opens_)),
      creates_(std::move(other.creates_)),
      resolved_(std::move(other.resolved_)),
      generations_(other.generations_),
      listings_(std::move(other.listings_)),
      kept_(std::move(other.kept_)),
      kept_tried_(other.kept_tried_),
      kept_opens_(other.kept_opens_) {
    for (OpenFile& file : other.files_) file = OpenFile{};
}

DosDrives::~DosDrives() {
    for (OpenFile& file : files_)
        if (file.descriptor >= 0) ::close(file.descriptor);
}

void DosDrives::Fill(Resolution& resolution, const char* path) const {
    resolution.host.clear();
    resolution.regular = false;
    resolution.opens = nullptr;
    resolution.drive = -1;
    resolution.generation = 0;
    if (host_mode_) {
        resolution.host = path;
        resolution.regular = IsRegularFile(resolution.host);
        resolution.count_key = path;
        return;
    }
    auto dos = ParseDosPath(path, current_);
    if (!dos) {
        resolution.count_key = path;
        return;
    }
    resolution.count_key = dos->Key();
    resolution.drive = dos->drive - 'A';
    resolution.generation = generations_[static_cast<std::size_t>(resolution.drive)];
    if (auto host = MapDosPath(root_, *dos, false, listings_)) {
        resolution.host = host->string();
        resolution.regular = IsRegularFile(*host);
    }
}

DosDrives::Resolution& DosDrives::Resolve(const char* path) const {
    if (!path) path = "";
    if (host_mode_) {
        Fill(host_resolution_, path);
        return host_resolution_;
    }
    auto it = resolved_.find(std::string_view(path));
    if (it == resolved_.end()) {
        if (resolved_.size() >= kMaxRemembered) resolved_.clear();
        it = resolved_.emplace(path, Resolution{}).first;
    } else if (it->second.drive < 0 ||
               it->second.generation == generations_[static_cast<std::size_t>(it->second.drive)]) {
        return it->second;
    }
    // A new path, or one whose drive changed since: the count it had carries over.
    int* const opens = it->second.opens;
    Fill(it->second, path);
    it->second.opens = opens;
    return it->second;
}

void DosDrives::DriveChanged(const char* path) const {
    if (host_mode_ || !path) return;
    if (auto dos = ParseDosPath(path, current_)) ForgetDrive(dos->drive - 'A');
}

// The drive's paths are resolved afresh; the folder listings, which serve every drive, are
// read again, and so are kept files.
void DosDrives::ForgetDrive(int drive) const {
    ++generations_[static_cast<std::size_t>(drive)];
    listings_.Forget();
    if (kept_) kept_->Forget();
}

void DosDrives::ForgetPaths() const {
    resolved_.clear();
    listings_.Forget();
    if (kept_) kept_->Forget();
}

std::optional<fs::path> DosDrives::HostPath(const char* path, bool may_be_missing) const {
    if (!path || !*path) return std::nullopt;
    if (host_mode_) return fs::path(path);
    if (may_be_missing) {
        auto dos = ParseDosPath(path, current_);
        if (!dos) return std::nullopt;
        // Read afresh, not through the kept listings: the file is created after this, and a
        // listing kept now would miss it.
        DriveChanged(path);
        return MapDosPath(root_, *dos, true);
    }
    const Resolution& resolution = Resolve(path);
    if (resolution.host.empty()) return std::nullopt;
    return fs::path(resolution.host);
}

std::optional<std::string> DosDrives::FullPath(const char* path) const {
    if (!path) return std::nullopt;
    if (host_mode_) return std::string(path);
    auto dos = ParseDosPath(path, current_);
    if (!dos) return std::nullopt;
    return dos->Text();
}

bool DosDrives::SetCurrentDirectory(const char* path) {
    if (host_mode_ || !path) return false;
    auto dos = ParseDosPath(path, current_, true);
    if (!dos) return false;
    auto host = MapDosPath(root_, *dos, false);
    std::error_code ec;
    if (!host || fs::symlink_status(*host, ec).type() != fs::file_type::directory) return false;
    current_ = *dos;
    resolved_.clear();  // relative paths now start elsewhere
    return true;
}

std::vector<std::string> DosDrives::DriveRoots() const {
    std::vector<std::string> roots;
    if (host_mode_) return roots;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        DosPath root;
        root.drive = letter;
        if (MapDosPath(root_, root, false)) roots.push_back(root.Text());
    }
    return roots;
}

std::string DosDrives::CountKey(const char* path) const {
    if (!path) return std::string();
    if (host_mode_) return path;
    auto dos = ParseDosPath(path, current_);
    return dos ? dos->Key() : std::string(path);
}

int DosDrives::OpensOf(const std::string& path) const {
    auto it = opens_.find(CountKey(path.c_str()));
    return it == opens_.end() ? 0 : it->second;
}

int DosDrives::open_handle_count() const {
    int count = 0;
    for (const OpenFile& file : files_) count += file.in_use();
    return count;
}

HFILE DosDrives::Attach(int descriptor, bool can_read, bool can_write,
                        std::shared_ptr<const KeptFile> kept) {
    for (int i = 0; i < kMaxOpen; ++i) {
        OpenFile& file = files_[i];
        if (file.in_use()) continue;
        file.descriptor = descriptor;
        file.kept = std::move(kept);
        file.can_read = can_read;
        file.can_write = can_write;
        file.position = 0;
        return static_cast<HFILE>(kFirstHandle + i);
    }
    if (descriptor >= 0) ::close(descriptor);
    return HFILE_ERROR;
}

DosDrives::OpenFile* DosDrives::Find(HFILE file) {
    const int i = file - kFirstHandle;
    if (i < 0 || i >= kMaxOpen || !files_[i].in_use()) return nullptr;
    return &files_[i];
}

HFILE DosDrives::OpenKept(const std::string& host) {
    if (host_mode_) return HFILE_ERROR;
    if (!kept_tried_) {
        kept_tried_ = true;
        auto kept = std::make_unique<KeptFiles>(root_);
        if (kept->active()) kept_ = std::move(kept);
    }
    if (!kept_) return HFILE_ERROR;
    std::shared_ptr<const KeptFile> file = kept_->Find(host);
    if (file) ++kept_opens_;
    if (!file) file = kept_->Read(host);
    if (!file) return HFILE_ERROR;
    return Attach(-1, true, false, std::move(file));
}

void DosDrives::BeforeWrite(const std::string& host) {
    if (!kept_) return;
    kept_->Forget();
    for (OpenFile& file : files_) {
        if (file.descriptor >= 0 || !file.kept || file.kept->host != host) continue;
        const int descriptor = OpenHost(host.c_str(), O_RDONLY);
        if (descriptor < 0) continue;  // gone: the bytes read stay what the handle reads
        file.descriptor = descriptor;
        file.kept.reset();
    }
}

HFILE DosDrives::Lopen(const char* path, std::uint16_t mode) {
    Resolution* resolution = &Resolve(path);
    if (host_mode_) {
        ++opens_[resolution->count_key];
    } else {
        // The count's place is looked up once; a map keeps its elements where they are.
        if (!resolution->opens) resolution->opens = &opens_[resolution->count_key];
        ++*resolution->opens;
    }
    const std::uint16_t access = mode & 0x0003;  // the share bits above are not modelled
    if (access > vidsyn::OF_READWRITE) return HFILE_ERROR;
    const int flags = access == vidsyn::OF_READ ? O_RDONLY : O_RDWR;
    if (!resolution->regular) return HFILE_ERROR;
    if (access == vidsyn::OF_READ) {
        const HFILE kept = OpenKept(resolution->host);
        if (kept != HFILE_ERROR) return kept;
    } else {
        BeforeWrite(resolution->host);
    }
    int descriptor = OpenHost(resolution->host.c_str(), flags);
    if (descriptor < 0 && !host_mode_ && (errno == ENOENT || errno == ENOTDIR)) {
        // Gone since it was resolved, other than through these functions: look again.
        ForgetDrive(resolution->drive);
        resolution = &Resolve(path);
        if (!resolution->regular) return HFILE_ERROR;
        descriptor = OpenHost(resolution->host.c_str(), flags);
    }
    if (descriptor < 0) return HFILE_ERROR;
    // DOS refuses to open a read-only file for writing (access denied).
    struct stat status;
    if (access != vidsyn::OF_READ &&
        (::fstat(descriptor, &status) != 0 || (status.st_mode & S_IWUSR) == 0)) {
        ::close(descriptor);
        return HFILE_ERROR;
    }
    return Attach(descriptor, access != vidsyn::OF_WRITE, access != vidsyn::OF_READ);
}

// The attributes (read-only, hidden, system) are not given to new files: every file created
// is a normal one. An existing read-only file is not created over.
HFILE DosDrives::Lcreat(const char* path, std::uint16_t /*attributes*/) {
    ++creates_[CountKey(path)];
    auto host = HostPath(path, true);
    if (!host) return HFILE_ERROR;
    if (HostExists(*host) && (!IsRegularFile(*host) || IsReadOnly(*host))) return HFILE_ERROR;
    BeforeWrite(host->string());
    const int descriptor = OpenHost(host->c_str(), O_RDWR | O_CREAT | O_TRUNC);
    if (descriptor < 0) return HFILE_ERROR;
    return Attach(descriptor, true, true);
}

// A regular file answers a read in full up to its end, so one read call does; a shorter
// answer is the end of the file.
std::uint16_t DosDrives::Lread(HFILE file, void* buffer, std::uint16_t count) {
    OpenFile* open = Find(file);
    if (!open || !open->can_read || (!buffer && count > 0)) return kLreadError;
    if (count == 0) return 0;
    if (open->kept) {
        const std::string& bytes = open->kept->bytes;
        const auto size = static_cast<std::int64_t>(bytes.size());
        const std::int64_t n =
            open->position < size ? std::min<std::int64_t>(count, size - open->position) : 0;
        if (n > 0) std::memcpy(buffer, bytes.data() + open->position, static_cast<std::size_t>(n));
        open->position += n;
        return static_cast<std::uint16_t>(n);
    }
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
    } else if (origin == vidsyn::SEEK_FROM_END && open->kept) {
        base = static_cast<std::int64_t>(open->kept->bytes.size());
    } else if (origin == vidsyn::SEEK_FROM_END) {
        struct stat status {};
        if (::fstat(open->descriptor, &status) != 0) return -1;
        base = status.st_size;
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
    if (open->descriptor < 0) return 0;  // bytes read from memory: nothing to write out
    int result;
    do {
        result = ::fsync(open->descriptor);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : HFILE_ERROR;
}

HFILE DosDrives::Lclose(HFILE file) {
    OpenFile* open = Find(file);
    if (!open) return HFILE_ERROR;
    const int result = open->descriptor >= 0 ? ::close(open->descriptor) : 0;
    *open = OpenFile{};
    return result == 0 ? 0 : HFILE_ERROR;
}

std::int16_t DosDrives::RemoveFile(const char* path) {
    auto host = HostPath(path, false);
    if (!host || !IsRegularFile(*host)) return kErrorFileNotFound;
    if (IsReadOnly(*host)) return kErrorAccessDenied;
    std::error_code ec;
    const bool removed = fs::remove(*host, ec);
    DriveChanged(path);
    return removed ? 0 : kErrorAccessDenied;
}

std::int16_t DosDrives::RenameFile(const char* from, const char* to) {
    return Move(from, to, false);
}

std::int16_t DosDrives::ReplaceFile(const char* from, const char* to) {
    return Move(from, to, true);
}

std::int16_t DosDrives::Move(const char* from, const char* to, bool replace) {
    auto source = HostPath(from, false);
    if (!source || !IsRegularFile(*source)) return kErrorFileNotFound;
    if (!host_mode_) {
        auto from_dos = ParseDosPath(from, current_);
        auto to_dos = ParseDosPath(to ? to : "", current_);
        if (!to_dos) return kErrorAccessDenied;
        if (from_dos->drive != to_dos->drive) return kErrorNotSameDevice;
    }
    auto target = HostPath(to, true);  // the drive's paths are resolved afresh from here
    if (!target) return kErrorAccessDenied;
    if (HostExists(*target) && (!replace || !IsRegularFile(*target) || IsReadOnly(*target)))
        return kErrorAccessDenied;
    // The host's rename puts the new file in place in one step, so a replaced file is
    // either the old one or the new one.
    std::error_code ec;
    fs::rename(*source, *target, ec);
    if (ec) return kErrorAccessDenied;
    // Written through: the new name is on the disk when the call returns. A flush that fails
    // leaves the rename done, as the host reports it; only its survival of a power loss is
    // then not known.
    FlushFolder(target->parent_path());
    if (source->parent_path() != target->parent_path()) FlushFolder(source->parent_path());
    return 0;
}

}  // namespace simpc
