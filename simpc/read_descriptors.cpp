// The kept read descriptors: found by path, checked against the path's file at every open.
#include "simpc/read_descriptors.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>

namespace simpc {

ReadDescriptors::~ReadDescriptors() {
    for (Entry& entry : entries_)
        if (entry.descriptor >= 0) ::close(entry.descriptor);
}

void ReadDescriptors::Drop(Entry& entry) {
    ::close(entry.descriptor);
    entry = Entry{};
}

int ReadDescriptors::Find(const char* path) {
    for (int i = 0; i < kEntries; ++i) {
        Entry& entry = entries_[i];
        if (entry.descriptor < 0 || std::strcmp(entry.path, path) != 0) continue;
        // The path's last name is not followed, as the open does not follow it.
        struct statx now {};
        const bool same =
            ::statx(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &now) == 0 &&
            makedev(now.stx_dev_major, now.stx_dev_minor) == entry.device &&
            now.stx_ino == entry.inode && now.stx_mode == entry.mode &&
            now.stx_uid == entry.owner && now.stx_gid == entry.group;
        if (!same) {
            if (entry.holders == 0)
                Drop(entry);
            else
                entry.path[0] = '\0';  // its handles keep it; no later open finds it
            return -1;
        }
        ++entry.holders;
        entry.uses = ++clock_;
        return i;
    }
    return -1;
}

int ReadDescriptors::Keep(const char* path, int descriptor, const struct stat& status) {
    const std::size_t size = std::strlen(path);
    if (size >= PATH_MAX) return -1;
    int chosen = -1;
    for (int i = 0; i < kEntries; ++i) {
        const Entry& entry = entries_[i];
        if (entry.holders > 0) continue;
        if (entry.descriptor < 0) {
            chosen = i;
            break;
        }
        if (chosen < 0 || entry.uses < entries_[chosen].uses) chosen = i;
    }
    if (chosen < 0) return -1;
    Entry& entry = entries_[chosen];
    if (entry.descriptor >= 0) Drop(entry);
    entry.descriptor = descriptor;
    entry.holders = 1;
    entry.uses = ++clock_;
    entry.device = status.st_dev;
    entry.inode = status.st_ino;
    entry.mode = status.st_mode;
    entry.owner = status.st_uid;
    entry.group = status.st_gid;
    std::memcpy(entry.path, path, size + 1);
    return chosen;
}

void ReadDescriptors::Release(int entry) {
    Entry& kept = entries_[entry];
    if (--kept.holders == 0 && kept.path[0] == '\0') Drop(kept);
}

void ReadDescriptors::Forget() {
    for (Entry& entry : entries_)
        if (entry.descriptor >= 0 && entry.holders == 0) Drop(entry);
}

}  // namespace simpc
