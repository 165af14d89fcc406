// The bytes of small host files the simulated drives read often, kept in memory while the
// host says nothing changed them.
//
// A mode set opens the same few profile files two dozen times; reading them from memory takes
// the host's open, read, stat and close out of every one. What keeps this exact is the host's
// own change notification (inotify): before a kept file is read, a watch is put on the file
// and on every folder from the machine folder down to it, and every access answered from
// memory first reads the queue of changes. A change the host reports (a write to the file
// through any of its names, a file created, renamed or removed in one of those folders, a
// folder moved, a lost event) forgets every kept file, so the next open reads the disk again.
// Another process's change is queued before its write returns, so an open that follows it
// sees it, as a read of the disk would.
//
// The change queue is one for the whole process, shared by every machine's drives, and is
// never closed: closing one makes the thread wait for the kernel to retire its watches, and
// machines come and go in one process (tests, benchmarks). Any change it reports makes every
// machine forget what it kept.
//
// Kept only on file systems whose changes all pass through this host's kernel (ext2/3/4,
// tmpfs, xfs, btrfs, f2fs, overlay): a network or FUSE file system can change without the
// host being told. Memory-mapped writes are not reported by the host either; nothing writes
// profile files that way. Where notification cannot be had, nothing is kept and every open
// reads the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace simpc {

// The bytes of one host file as read at one moment, shared with the handles reading them.
struct KeptFile {
    std::string host;   // the host path it was read from
    std::string bytes;  // the whole file
};

class KeptFiles {
  public:
    static constexpr std::size_t kMaxFileBytes = 64 * 1024;     // larger files are never kept
    static constexpr std::size_t kMaxTotalBytes = 1024 * 1024;  // all kept files together

    // Keeps files below machine_root, if its file system and the host allow it.
    explicit KeptFiles(const std::filesystem::path& machine_root);
    ~KeptFiles();
    KeptFiles(const KeptFiles&) = delete;
    KeptFiles& operator=(const KeptFiles&) = delete;

    bool active() const { return active_; }

    // The kept bytes of host, or null: reads the queue of changes first. No allocation.
    std::shared_ptr<const KeptFile> Find(const std::string& host);
    // Opens host for reading (not following a link in its last name) and keeps its bytes:
    // the watches are put on first, so a change after them is reported. Null when the file
    // cannot be opened, is not a regular file, is too large, or cannot be watched.
    std::shared_ptr<const KeptFile> Read(const std::string& host);
    // Forgets every kept file: for changes made through the drives themselves.
    void Forget();

  private:
    bool Watch(const std::string& host);
    // Reads the change queue, and forgets everything when it reported a change since the
    // last look. Returns whether it did.
    bool ForgetOnChange();

    std::string root_;  // the machine folder, without trailing separators
    bool active_ = false;
    std::uint64_t changes_seen_ = 0;  // the queue's count of changes at the last look
    std::unordered_map<std::string, std::shared_ptr<const KeptFile>> files_;
    std::unordered_set<std::string> watched_;  // folders and files with a watch on them
    std::size_t total_bytes_ = 0;
};

}  // namespace simpc
