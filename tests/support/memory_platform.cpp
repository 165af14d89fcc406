// The in-memory disk: DOS file semantics over a map of upper-case paths to byte strings.
#include "tests/support/memory_platform.h"

#include <algorithm>
#include <cstring>

namespace vidsyn_test {

using vidsyn::HFILE;
using vidsyn::HFILE_ERROR;
using vidsyn::kLreadError;

// Keeps a small disk in memory so that file code can be tested without the host's file system.
// Paths and INI names go through Key, which makes lookups ignore case. Lopen and Lcreat hand out a
// handle that holds the path, a position and the right to write; Lread, Lwrite and Llseek find it
// again and move that position. The bytes belong to the file and not to the handle, so two handles
// on one path see each other's writes.
std::string MemoryPlatform::Key(const std::string& path) {
    std::string key = path;
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return key;
}

void MemoryPlatform::SetFile(const std::string& path, const std::string& bytes) {
    files_[Key(path)] = bytes;
    durable_[Key(path)] = bytes;
}

std::optional<std::string> MemoryPlatform::DurableFile(const std::string& path) const {
    auto it = durable_.find(Key(path));
    if (it == durable_.end()) return std::nullopt;
    return it->second;
}

bool MemoryPlatform::HasFile(const std::string& path) const {
    return files_.count(Key(path)) != 0;
}

std::string MemoryPlatform::File(const std::string& path) const {
    auto it = files_.find(Key(path));
    // An absent file and an empty one give the same answer here; HasFile tells them apart.
    return it == files_.end() ? std::string() : it->second;
}

int MemoryPlatform::OpenCount(const std::string& path) const {
    auto it = open_counts_.find(Key(path));
    return it == open_counts_.end() ? 0 : it->second;
}

void MemoryPlatform::ResetCounts() {
    open_counts_.clear();
    total_opens_ = 0;
}

void MemoryPlatform::SetSystemIni(const std::string& section, const std::string& key,
                                  const std::string& value) {
    // The line break keeps the two names apart: without it, section AB with key C would meet
    // section A with key BC.
    system_ini_[Key(section) + "\n" + Key(key)] = value;
}

void MemoryPlatform::SetReadOnly(const std::string& path, bool read_only) {
    // The flag is kept apart from the content, so it can be set before the file exists.
    read_only_[Key(path)] = read_only;
}

bool MemoryPlatform::IsReadOnly(const std::string& key) const {
    auto it = read_only_.find(key);
    return it != read_only_.end() && it->second;
}

bool MemoryPlatform::IsOpen(const std::string& key) const {
    // Compares with the stored upper-case path, so the caller must pass a name that has been
    // through Key.
    return std::any_of(handles_.begin(), handles_.end(),
                       [&](const auto& entry) { return entry.second.path == key; });
}

MemoryPlatform::OpenFile* MemoryPlatform::Handle(HFILE file) {
    auto it = handles_.find(file);
    return it == handles_.end() ? nullptr : &it->second;
}

// Handles 0 to 4 belong to the standard devices; files get the lowest free number above.
HFILE MemoryPlatform::NewHandle(const std::string& key, bool writable) {
    // With 5 and 7 in use, the next file gets 6; a closed number is given out again.
    HFILE handle = 5;
    while (handles_.count(handle)) ++handle;
    handles_[handle] = OpenFile{key, 0, writable};
    // Lcreat comes through here too, so creating a file counts as opening it.
    ++open_counts_[key];
    ++total_opens_;
    return handle;
}

HFILE MemoryPlatform::Lopen(const char* path, std::uint16_t mode) {
    if (!path) return HFILE_ERROR;
    const std::string key = Key(path);
    if (!files_.count(key) || mode > vidsyn::OF_READWRITE) return HFILE_ERROR;
    // A read-only file can still be opened for reading.
    if (mode != vidsyn::OF_READ && IsReadOnly(key)) return HFILE_ERROR;
    return NewHandle(key, mode != vidsyn::OF_READ);
}

HFILE MemoryPlatform::Lcreat(const char* path, std::uint16_t) {
    if (!path || !*path) return HFILE_ERROR;
    const std::string key = Key(path);
    if (IsReadOnly(key)) return HFILE_ERROR;
    files_[key].clear();
    const HFILE handle = NewHandle(key, true);
    Changed();
    return handle;
}

std::uint16_t MemoryPlatform::Lread(HFILE file, void* buffer, std::uint16_t count) {
    OpenFile* open = Handle(file);
    if (!open) return kLreadError;
    const std::string& bytes = files_[open->path];
    // A seek may leave the position beyond the end; this answers 0 and keeps the subtraction below
    // from wrapping around.
    if (open->position >= bytes.size()) return 0;
    const std::size_t n = std::min<std::size_t>(count, bytes.size() - open->position);
    std::memcpy(buffer, bytes.data() + open->position, n);
    open->position += static_cast<std::uint32_t>(n);
    return static_cast<std::uint16_t>(n);
}

std::uint16_t MemoryPlatform::Lwrite(HFILE file, const void* buffer, std::uint16_t count) {
    OpenFile* open = Handle(file);
    if (!open || !open->writable) return kLreadError;
    std::size_t n = count;
    if (write_budget_ >= 0) {
        n = std::min<std::size_t>(n, static_cast<std::size_t>(write_budget_));
        write_budget_ -= static_cast<long>(n);
    }
    std::string& bytes = files_[open->path];
    if (bytes.size() < open->position + n) bytes.resize(open->position + n);
    bytes.replace(open->position, n, static_cast<const char*>(buffer), n);
    open->position += static_cast<std::uint32_t>(n);
    Changed();
    return static_cast<std::uint16_t>(n);
}

std::int32_t MemoryPlatform::Llseek(HFILE file, std::int32_t offset, std::int16_t origin) {
    OpenFile* open = Handle(file);
    if (!open) return -1;
    std::int64_t base = 0;
    if (origin == vidsyn::SEEK_FROM_CURRENT)
        base = open->position;
    else if (origin == vidsyn::SEEK_FROM_END)
        base = static_cast<std::int64_t>(files_[open->path].size());
    else if (origin != vidsyn::SEEK_FROM_START)
        return -1;
    // Computed in 64 bits, so that a large position plus a large offset cannot overflow before the
    // range check.
    const std::int64_t target = base + offset;
    // A refused seek leaves the position as it was.
    if (target < 0 || target > INT32_MAX) return -1;
    open->position = static_cast<std::uint32_t>(target);
    return static_cast<std::int32_t>(target);
}

HFILE MemoryPlatform::Lclose(HFILE file) {
    // erase returns the number of entries removed, so closing a handle twice gives an error the
    // second time.
    return handles_.erase(file) ? 0 : HFILE_ERROR;
}

// An open file can be neither removed nor renamed, as under DOS file sharing.
std::int16_t MemoryPlatform::RemoveFile(const char* path) {
    if (!path) return 2;
    const std::string key = Key(path);
    if (!files_.count(key)) return 2;
    if (IsOpen(key) || IsReadOnly(key)) return 5;
    files_.erase(key);
    durable_.erase(key);
    Changed();
    return 0;
}

std::int16_t MemoryPlatform::RenameFile(const char* from, const char* to) {
    return Move(from, to, false);
}

std::int16_t MemoryPlatform::ReplaceFile(const char* from, const char* to) {
    return Move(from, to, true);
}

std::int16_t MemoryPlatform::Move(const char* from, const char* to, bool replace) {
    if (!from || !to) return 2;
    const std::string source = Key(from);
    const std::string target = Key(to);
    if (!files_.count(source)) return 2;
    if (IsOpen(source) || source == target) return 5;
    if (files_.count(target) && (!replace || IsReadOnly(target) || IsOpen(target))) return 5;
    files_[target] = std::move(files_[source]);
    files_.erase(source);
    read_only_[target] = IsReadOnly(source);
    read_only_.erase(source);
    // The name is written through; the bytes only as far as they were committed.
    auto durable = durable_.find(source);
    durable_[target] = durable == durable_.end() ? std::string() : std::move(durable->second);
    durable_.erase(source);
    Changed();
    return 0;
}

HFILE MemoryPlatform::CommitFile(HFILE file) {
    OpenFile* open = Handle(file);
    if (!open) return HFILE_ERROR;
    durable_[open->path] = files_[open->path];
    Changed();
    return 0;
}

std::int16_t MemoryPlatform::GetPrivateProfileString(const char* section, const char* key,
                                                     const char* default_text, char* buffer,
                                                     std::int16_t size, const char* file) {
    if (size <= 0) return 0;
    // The end iterator stands for no value found, so a null section or key, or another file, leads
    // to the default text.
    auto it = system_ini_.end();
    if (section && key && file && Key(file) == "SYSTEM.INI")
        it = system_ini_.find(Key(section) + "\n" + Key(key));
    const char* text = it != system_ini_.end() ? it->second.c_str() : default_text;
    std::int16_t n = 0;
    // Stops one short of size to leave room for the terminator: size 5 copies at most 4
    // characters. A null default gives an empty string.
    for (; text && text[n] && n < size - 1; ++n) buffer[n] = text[n];
    buffer[n] = '\0';
    return n;
}

std::uint16_t MemoryPlatform::GetWindowsDirectory(char* buffer, std::uint16_t size) {
    const std::size_t n = windows_directory_.size();
    // When the buffer is too small, nothing is written and the result is the size needed,
    // terminator included. A result smaller than size therefore means success.
    if (n + 1 > size) return static_cast<std::uint16_t>(n + 1);
    std::memcpy(buffer, windows_directory_.c_str(), n + 1);
    return static_cast<std::uint16_t>(n);
}

}  // namespace vidsyn_test
