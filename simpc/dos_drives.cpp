// The handle table of the simulated KERNEL file functions and the operations on it.
#include "simpc/dos_drives.h"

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

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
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
      files_(other.files_),
      opens_(std::move(other.opens_)),
      creates_(std::move(other.creates_)) {
    for (OpenFile& file : other.files_) file = OpenFile{};
}

DosDrives::~DosDrives() {
    for (OpenFile& file : files_)
        if (file.stream) std::fclose(file.stream);
}

std::optional<fs::path> DosDrives::HostPath(const char* path, bool may_be_missing) const {
    if (!path || !*path) return std::nullopt;
    if (host_mode_) return fs::path(path);
    auto dos = ParseDosPath(path, current_);
    if (!dos) return std::nullopt;
    return MapDosPath(root_, *dos, may_be_missing);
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
    for (const OpenFile& file : files_) count += file.stream != nullptr;
    return count;
}

HFILE DosDrives::Attach(std::FILE* stream, bool can_read, bool can_write) {
    for (int i = 0; i < kMaxOpen; ++i) {
        if (files_[i].stream) continue;
        // Unbuffered, so a full disk shows in the count that a write returns.
        std::setvbuf(stream, nullptr, _IONBF, 0);
        files_[i] = OpenFile{stream, can_read, can_write};
        return static_cast<HFILE>(kFirstHandle + i);
    }
    std::fclose(stream);
    return HFILE_ERROR;
}

DosDrives::OpenFile* DosDrives::Find(HFILE file) {
    const int i = file - kFirstHandle;
    if (i < 0 || i >= kMaxOpen || !files_[i].stream) return nullptr;
    return &files_[i];
}

HFILE DosDrives::Lopen(const char* path, std::uint16_t mode) {
    ++opens_[CountKey(path)];
    const std::uint16_t access = mode & 0x0003;  // the share bits above are not modelled
    if (access > vidsyn::OF_READWRITE) return HFILE_ERROR;
    auto host = HostPath(path, false);
    if (!host || !IsRegularFile(*host)) return HFILE_ERROR;
    std::FILE* stream =
        std::fopen(host->string().c_str(), access == vidsyn::OF_READ ? "rb" : "r+b");
    if (!stream) return HFILE_ERROR;
    return Attach(stream, access != vidsyn::OF_WRITE, access != vidsyn::OF_READ);
}

// The attributes (read-only, hidden, system) are not modelled: every file is a normal one.
HFILE DosDrives::Lcreat(const char* path, std::uint16_t /*attributes*/) {
    ++creates_[CountKey(path)];
    auto host = HostPath(path, true);
    if (!host) return HFILE_ERROR;
    if (Exists(*host) && !IsRegularFile(*host)) return HFILE_ERROR;
    std::FILE* stream = std::fopen(host->string().c_str(), "w+b");
    if (!stream) return HFILE_ERROR;
    return Attach(stream, true, true);
}

std::uint16_t DosDrives::Lread(HFILE file, void* buffer, std::uint16_t count) {
    OpenFile* open = Find(file);
    if (!open || !open->can_read || (!buffer && count > 0)) return kLreadError;
    // A stream opened for update needs a seek between a write and a read.
    if (open->last == OpenFile::LastOp::kWrite) std::fseek(open->stream, 0, SEEK_CUR);
    open->last = OpenFile::LastOp::kRead;
    if (count == 0) return 0;
    const std::size_t n = std::fread(buffer, 1, count, open->stream);
    if (std::ferror(open->stream)) {
        std::clearerr(open->stream);
        return kLreadError;
    }
    return static_cast<std::uint16_t>(n);
}

std::uint16_t DosDrives::Lwrite(HFILE file, const void* buffer, std::uint16_t count) {
    OpenFile* open = Find(file);
    if (!open || !open->can_write || (!buffer && count > 0)) return kLreadError;
    if (open->last == OpenFile::LastOp::kRead) std::fseek(open->stream, 0, SEEK_CUR);
    open->last = OpenFile::LastOp::kWrite;
    if (count == 0) return 0;
    const std::size_t n = std::fwrite(buffer, 1, count, open->stream);
    if (n == 0 && std::ferror(open->stream)) {
        std::clearerr(open->stream);
        return kLreadError;
    }
    std::clearerr(open->stream);
    return static_cast<std::uint16_t>(n);
}

std::int32_t DosDrives::Llseek(HFILE file, std::int32_t offset, std::int16_t origin) {
    OpenFile* open = Find(file);
    if (!open) return -1;
    long base = 0;
    if (origin == vidsyn::SEEK_FROM_CURRENT) {
        base = std::ftell(open->stream);
    } else if (origin == vidsyn::SEEK_FROM_END) {
        if (std::fseek(open->stream, 0, SEEK_END) != 0) return -1;
        base = std::ftell(open->stream);
    } else if (origin != vidsyn::SEEK_FROM_START) {
        return -1;
    }
    const long long target = static_cast<long long>(base) + offset;
    if (base < 0 || target < 0 || target > INT32_MAX) return -1;
    if (std::fseek(open->stream, static_cast<long>(target), SEEK_SET) != 0) return -1;
    open->last = OpenFile::LastOp::kNone;
    return static_cast<std::int32_t>(target);
}

HFILE DosDrives::Lclose(HFILE file) {
    OpenFile* open = Find(file);
    if (!open) return HFILE_ERROR;
    const int result = std::fclose(open->stream);
    *open = OpenFile{};
    return result == 0 ? 0 : HFILE_ERROR;
}

std::int16_t DosDrives::RemoveFile(const char* path) {
    auto host = HostPath(path, false);
    if (!host || !IsRegularFile(*host)) return kErrorFileNotFound;
    std::error_code ec;
    return fs::remove(*host, ec) ? 0 : kErrorAccessDenied;
}

std::int16_t DosDrives::RenameFile(const char* from, const char* to) {
    auto source = HostPath(from, false);
    if (!source || !IsRegularFile(*source)) return kErrorFileNotFound;
    if (!host_mode_) {
        auto from_dos = ParseDosPath(from, current_);
        auto to_dos = ParseDosPath(to ? to : "", current_);
        if (!to_dos) return kErrorAccessDenied;
        if (from_dos->drive != to_dos->drive) return kErrorNotSameDevice;
    }
    auto target = HostPath(to, true);
    if (!target || Exists(*target)) return kErrorAccessDenied;
    std::error_code ec;
    fs::rename(*source, *target, ec);
    return ec ? kErrorAccessDenied : 0;
}

}  // namespace simpc
