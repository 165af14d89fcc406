// Kept file bytes and the host change notification that says when to forget them.
#include "simpc/kept_files.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#ifdef __linux__
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#endif

namespace simpc {
namespace {

#ifdef __linux__
// File systems on which every change goes through this kernel, and so is reported.
bool ReportsEveryChange(const std::filesystem::path& folder) {
    struct statfs info {};
    if (::statfs(folder.c_str(), &info) != 0) return false;
    switch (static_cast<unsigned long>(info.f_type)) {
        case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
        case TMPFS_MAGIC:
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case F2FS_SUPER_MAGIC:
        case OVERLAYFS_SUPER_MAGIC:
            return true;
        default:
            return false;
    }
}

// What changes a kept file: its bytes or attributes, and in the folders on its way any entry
// created, removed or renamed, or the folder itself moved or removed.
constexpr std::uint32_t kFileChanges =
    IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t kFolderChanges =
    kFileChanges | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

// The process's one inotify queue, and the number of changes it has reported. A child made
// by fork gets a queue of its own, since a queue shared with the parent would hand each
// change to only one of them.
class ChangeQueue {
  public:
    static ChangeQueue& Get() {
        static ChangeQueue queue;
        return queue;
    }

    // The queue's descriptor, made at the first call of this process; -1 when the host has
    // none to give.
    int Descriptor() {
        std::lock_guard<std::mutex> hold(mutex_);
        return DescriptorHeld();
    }

    // Reads what the queue holds and returns the count of changes so far. A read error
    // counts as a change: what the queue would have said is not known.
    std::uint64_t Changes() {
        std::lock_guard<std::mutex> hold(mutex_);
        const int descriptor = DescriptorHeld();
        if (descriptor < 0) return ++changes_;
        alignas(inotify_event) char events[4096];
        for (;;) {
            const ssize_t n = ::read(descriptor, events, sizeof events);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) return changes_;
            ++changes_;
            if (n <= 0) return changes_;
        }
    }

  private:
    // A fork is noticed through a handler the child runs, not by asking for the process id
    // at every look, which would be a system call each time.
    ChangeQueue() {
        ::pthread_atfork(nullptr, nullptr, [] { Get().forked_ = true; });
    }

    int DescriptorHeld() {
        if (forked_) {
            forked_ = false;
            if (descriptor_ >= 0) ::close(descriptor_);  // the parent's
            descriptor_ = -1;
            tried_ = false;
            ++changes_;  // the watches were the parent's
        }
        if (!tried_) {
            tried_ = true;
            descriptor_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        }
        return descriptor_;
    }

    std::mutex mutex_;
    int descriptor_ = -1;
    bool tried_ = false;
    bool forked_ = false;
    std::uint64_t changes_ = 0;
};
#endif

}  // namespace

KeptFiles::KeptFiles(const std::filesystem::path& machine_root) : root_(machine_root.native()) {
    // The host paths of the drives start with the machine folder's text without the
    // separators it may end in ("/tmp/m1/" names "/tmp/m1/C/..."); a root of "/" keeps one.
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
#ifdef __linux__
    active_ = ReportsEveryChange(machine_root) && ChangeQueue::Get().Descriptor() >= 0;
    if (active_) changes_seen_ = ChangeQueue::Get().Changes();
#endif
}

KeptFiles::~KeptFiles() = default;

void KeptFiles::Forget() {
    files_.clear();
    total_bytes_ = 0;
}

// Any change at all forgets everything: changes are rare while files are being read, and a
// watch may have gone with the change, so the watches are put on afresh too.
bool KeptFiles::ForgetOnChange() {
#ifdef __linux__
    const std::uint64_t changes = ChangeQueue::Get().Changes();
    if (changes == changes_seen_) return false;
    changes_seen_ = changes;
    Forget();
    watched_.clear();
    return true;
#else
    return false;
#endif
}

std::shared_ptr<const KeptFile> KeptFiles::Find(const std::string& host) {
    if (!active_ || files_.empty()) return nullptr;
    ForgetOnChange();
    auto it = files_.find(host);
    return it == files_.end() ? nullptr : it->second;
}

// Watches the file and every folder from the machine folder down to it (the file lies below
// the machine folder: the drives map nothing outside it). A path watched before needs no
// second watch, until a change clears the list.
bool KeptFiles::Watch(const std::string& host) {
#ifdef __linux__
    const int queue = ChangeQueue::Get().Descriptor();
    const std::string& root = root_;
    if (queue < 0 || host.size() <= root.size() || host.compare(0, root.size(), root) != 0 ||
        host[root.size()] != '/')
        return false;
    for (std::size_t end = root.size(); end != std::string::npos; end = host.find('/', end + 1)) {
        const std::string folder = host.substr(0, end);
        if (watched_.count(folder)) continue;
        if (::inotify_add_watch(queue, folder.c_str(), kFolderChanges | IN_DONT_FOLLOW) < 0)
            return false;
        watched_.insert(folder);
    }
    if (!watched_.count(host)) {
        if (::inotify_add_watch(queue, host.c_str(), kFileChanges | IN_DONT_FOLLOW) < 0)
            return false;
        watched_.insert(host);
    }
    return true;
#else
    (void)host;
    return false;
#endif
}

std::shared_ptr<const KeptFile> KeptFiles::Read(const std::string& host) {
    if (!active_) return nullptr;
    ForgetOnChange();
    if (!Watch(host)) return nullptr;
    int descriptor;
    do {
        descriptor = ::open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return nullptr;
    struct stat status {};
    auto file = std::make_shared<KeptFile>();
    bool whole = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
                 static_cast<std::uint64_t>(status.st_size) <= kMaxFileBytes;
    if (whole) {
        // One byte more than its size: a file that grew since fills it and is not kept.
        file->bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
        std::size_t done = 0;
        for (;;) {
            const ssize_t n = ::pread(descriptor, file->bytes.data() + done,
                                      file->bytes.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                whole = n == 0;
                break;
            }
            done += static_cast<std::size_t>(n);
            if (done == file->bytes.size()) {
                whole = false;  // grew since its size was read
                break;
            }
        }
        file->bytes.resize(done);
    }
    ::close(descriptor);
    // A change between the watches and the read is in the queue now: such bytes are not kept.
    if (!whole || ForgetOnChange()) return nullptr;
    if (total_bytes_ + file->bytes.size() > kMaxTotalBytes) Forget();
    file->host = host;
    total_bytes_ += file->bytes.size();
    files_[host] = file;
    return file;
}

}  // namespace simpc
