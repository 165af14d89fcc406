// Reads of kept files served from their bytes; every other call passes through.
#include "tool/check/check_file_snapshot.h"

#include <algorithm>
#include <cstring>

#include "simpc/dos_drives.h"

namespace vidsyn_tool {

void FileSnapshot::Keep(const std::filesystem::path& host, std::string bytes) {
    for (Kept& kept : kept_)
        if (kept.host == host) {
            kept.bytes = std::move(bytes);
            return;
        }
    kept_.push_back({host, std::move(bytes)});
}

FileSnapshot::OpenKept* FileSnapshot::Find(vidsyn::HFILE file) {
    const int slot = file - kFirstHandle;
    if (slot < 0 || slot >= static_cast<int>(open_.size()) || open_[slot].kept < 0) return nullptr;
    return &open_[slot];
}

vidsyn::HFILE FileSnapshot::Lopen(const char* path, std::uint16_t mode) {
    if ((mode & 3) != vidsyn::OF_READ || kept_.empty()) return inner().Lopen(path, mode);
    const auto host = drives_.HostPath(path, false);
    const auto kept = host ? std::find_if(kept_.begin(), kept_.end(),
                                          [&](const Kept& k) { return k.host == *host; })
                           : kept_.end();
    if (kept == kept_.end()) return inner().Lopen(path, mode);
    for (std::size_t slot = 0; slot < open_.size(); ++slot) {
        if (open_[slot].kept >= 0) continue;
        open_[slot] = {static_cast<int>(kept - kept_.begin()), 0};
        return static_cast<vidsyn::HFILE>(kFirstHandle + static_cast<int>(slot));
    }
    return vidsyn::HFILE_ERROR;  // as a full handle table
}

std::uint16_t FileSnapshot::Lread(vidsyn::HFILE file, void* buffer, std::uint16_t count) {
    OpenKept* open = Find(file);
    if (!open) return inner().Lread(file, buffer, count);
    const std::string& bytes = kept_[open->kept].bytes;
    const std::size_t from = std::min(open->position, bytes.size());
    const std::size_t n = std::min<std::size_t>(count, bytes.size() - from);
    if (n > 0) std::memcpy(buffer, bytes.data() + from, n);
    open->position = from + n;
    return static_cast<std::uint16_t>(n);
}

std::uint16_t FileSnapshot::Lwrite(vidsyn::HFILE file, const void* buffer, std::uint16_t count) {
    if (Find(file)) return vidsyn::kLreadError;  // opened for reading
    return inner().Lwrite(file, buffer, count);
}

std::int32_t FileSnapshot::Llseek(vidsyn::HFILE file, std::int32_t offset, std::int16_t origin) {
    OpenKept* open = Find(file);
    if (!open) return inner().Llseek(file, offset, origin);
    std::int64_t base = 0;
    if (origin == vidsyn::SEEK_FROM_CURRENT)
        base = static_cast<std::int64_t>(open->position);
    else if (origin == vidsyn::SEEK_FROM_END)
        base = static_cast<std::int64_t>(kept_[open->kept].bytes.size());
    else if (origin != vidsyn::SEEK_FROM_START)
        return -1;
    const std::int64_t target = base + offset;
    if (target < 0 || target > INT32_MAX) return -1;
    open->position = static_cast<std::size_t>(target);
    return static_cast<std::int32_t>(target);
}

vidsyn::HFILE FileSnapshot::Lclose(vidsyn::HFILE file) {
    OpenKept* open = Find(file);
    if (!open) return inner().Lclose(file);
    *open = OpenKept{};
    return 0;
}

vidsyn::HFILE FileSnapshot::CommitFile(vidsyn::HFILE file) {
    return Find(file) ? 0 : inner().CommitFile(file);
}

}  // namespace vidsyn_tool
