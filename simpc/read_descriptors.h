// Descriptors of files opened for reading, kept when their handles close so that the next
// open of the same path costs one look at the path instead of an open, a status and a close.
//
// A kept descriptor is handed out again only when the path, looked at afresh at that open,
// names the very file it is on (the same device and inode, owner and mode), so it reads what a
// descriptor opened then would read: the same file, its bytes as they are at each read. The
// inode cannot be given to another file meanwhile, since the descriptor holds it. Paths that
// name another file now, or nothing, let their entry go. A link put on the way since the
// first open, leading to the very same file, is not looked for: the open then reads the file
// it read before. Nothing here allocates after the table is made.
#pragma once

#include <limits.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>

namespace simpc {

class ReadDescriptors {
  public:
    ReadDescriptors() = default;
    ~ReadDescriptors();
    ReadDescriptors(const ReadDescriptors&) = delete;
    ReadDescriptors& operator=(const ReadDescriptors&) = delete;

    // The entry kept for path when path still names its file, held once more; -1 when there
    // is none (an entry of another file is let go). One system call when an entry is there.
    int Find(const char* path);
    // Keeps descriptor, just opened on path and of that status, as a held entry; -1 when the
    // path does not fit or every entry is held (the caller keeps the descriptor then).
    int Keep(const char* path, int descriptor, const struct stat& status);
    int descriptor(int entry) const { return entries_[entry].descriptor; }
    // A handle on the entry is closed: the descriptor stays open for the next open.
    void Release(int entry);
    // Closes every descriptor no handle holds.
    void Forget();

  private:
    struct Entry {
        int descriptor = -1;
        int holders = 0;
        std::uint64_t uses = 0;  // when it was last handed out, for the choice of one to drop
        dev_t device = 0;
        ino_t inode = 0;
        mode_t mode = 0;
        uid_t owner = 0;
        gid_t group = 0;
        char path[PATH_MAX] = {};
    };
    static constexpr int kEntries = 16;
    void Drop(Entry& entry);

    std::array<Entry, kEntries> entries_{};
    std::uint64_t clock_ = 0;
};

}  // namespace simpc
