// The simulated drives against plain descriptors: random interleavings of the DOS file calls on
// three files of a machine folder, each call made through the drives and, at the same moment,
// on plain POSIX descriptors of the same host files, while another program changes the files
// between calls (writes in place, truncations, appends, replacements by rename, removals and
// creations, some of them by a child process). Every result must be the same: handles, counts,
// bytes, positions and errors. Removals and renames are made once, through the drives; their
// results are foretold from the host's entries before the call and their effect checked after.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "simpc/dos_drives.h"
#include "tests/support/machine_folder.h"

namespace {
using namespace vidsyn;
namespace fs = std::filesystem;
using vidsyn_test::MachineFolder;

// The files the calls name. The third is spelled as written when the drives create it, and
// another program creates it in lower case: the reference opens the exact spelling when it is
// there, else the other.
struct DrivenFile {
    const char* dos;
    const char* host;   // from the machine folder, as the drives create it
    const char* other;  // another spelling of it on the host, or null
};
constexpr DrivenFile kFiles[] = {
    {"C:\\WINDOWS\\A.INI", "C/WINDOWS/A.INI", nullptr},
    {"C:\\WINDOWS\\TAVK\\B.INI", "C/WINDOWS/Tavk/B.INI", nullptr},
    {"C:\\WINDOWS\\TAVK\\C.INI", "C/WINDOWS/Tavk/C.INI", "C/WINDOWS/Tavk/c.ini"},
};
constexpr int kFileCount = 3;

// One change another program makes, as plain data so that a child process can be sent it.
struct Change {
    enum Kind { kWrite, kTruncate, kAppend, kReplace, kRemove, kCreate } kind = kWrite;
    char path[512] = {};
    char temporary[512] = {};
    long offset = 0;
    int length = 0;
    unsigned char bytes[64] = {};
};

// Opens path with flags and writes the change's bytes at the file's position; false when it
// does not open.
bool WriteOpened(const char* path, int flags, const Change& c) {
    const int fd = ::open(path, flags, 0644);
    if (fd < 0) return false;
    [[maybe_unused]] const ssize_t n = ::write(fd, c.bytes, c.length);
    ::close(fd);
    return true;
}

void Apply(const Change& c) {
    switch (c.kind) {
        case Change::kWrite: {
            const int fd = ::open(c.path, O_WRONLY | O_NOFOLLOW);
            if (fd < 0) return;
            [[maybe_unused]] const ssize_t n = ::pwrite(fd, c.bytes, c.length, c.offset);
            ::close(fd);
            return;
        }
        case Change::kTruncate: {
            [[maybe_unused]] const int result = ::truncate(c.path, c.offset);
            return;
        }
        case Change::kAppend:
            WriteOpened(c.path, O_WRONLY | O_APPEND | O_NOFOLLOW, c);
            return;
        case Change::kReplace:
            if (WriteOpened(c.temporary, O_WRONLY | O_CREAT | O_TRUNC, c))
                ::rename(c.temporary, c.path);
            return;
        case Change::kRemove:
            ::unlink(c.path);
            return;
        case Change::kCreate:
            WriteOpened(c.path, O_WRONLY | O_CREAT | O_EXCL, c);
            return;
    }
}

// Another program: a child process that makes the changes it is sent, one at a time, and
// answers each when it is done.
class OtherProgram {
  public:
    OtherProgram() {
        if (::pipe(to_child_) != 0 || ::pipe(to_parent_) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(to_child_[1]);
            ::close(to_parent_[0]);
            Change change;
            while (::read(to_child_[0], &change, sizeof change) == sizeof change) {
                Apply(change);
                if (::write(to_parent_[1], "d", 1) != 1) break;
            }
            ::_exit(0);
        }
        ::close(to_child_[0]);
        ::close(to_parent_[1]);
        to_child_[0] = to_parent_[1] = -1;
    }
    ~OtherProgram() {
        for (int fd : {to_child_[1], to_parent_[0]})
            if (fd >= 0) ::close(fd);
        if (child_ > 0) ::waitpid(child_, nullptr, 0);
    }
    bool running() const { return child_ > 0; }
    bool Make(const Change& change) {
        char done = 0;
        return ::write(to_child_[1], &change, sizeof change) == sizeof change &&
               ::read(to_parent_[0], &done, 1) == 1;
    }

  private:
    int to_child_[2] = {-1, -1};
    int to_parent_[2] = {-1, -1};
    pid_t child_ = -1;
};

int OpenDescriptorCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

class Differential {
  public:
    Differential(unsigned seed, OtherProgram& other) : random_(seed), other_(other) {
        folder_.MakeFolder("C/WINDOWS/Tavk");
        for (const DrivenFile& file : kFiles) {
            if (Chance(1, 4)) continue;
            Change change;
            change.kind = Change::kCreate;
            const char* spelling = file.other && Chance(1, 2) ? file.other : file.host;
            std::snprintf(change.path, sizeof change.path, "%s", Host(spelling).c_str());
            FillBytes(change);
            Apply(change);
        }
        fds_.fill(-1);
    }
    ~Differential() {
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }

    // One call through both, perhaps preceded by a change made past the drives.
    void Step() {
        if (Chance(1, 3)) Outside();
        ++calls;
        switch (Pick(10)) {
            case 0:
                return Open();
            case 1:
                return Create();
            case 2:
            case 3:
                return Read();
            case 4:
                return Write();
            case 5:
            case 6:
                return Seek();
            case 7:
                return Close();
            case 8:
                return Remove();
            default:
                return Move(Chance(1, 2));
        }
    }
    // Closes everything through both.
    void Finish() {
        for (std::size_t i = 0; i < fds_.size(); ++i) {
            if (fds_[i] < 0) continue;
            const auto handle = static_cast<HFILE>(5 + i);
            Compare("close " + std::to_string(handle), drives_.Lclose(handle),
                    ::close(fds_[i]) == 0 ? 0 : HFILE_ERROR);
            fds_[i] = -1;
        }
        Compare("handles left", drives_.open_handle_count(), 0);
    }

    int calls = 0;
    int changes = 0;
    int changes_by_other_program = 0;
    std::vector<std::string> mismatches;

  private:
    int Pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
    bool Chance(int in, int of) { return Pick(of) < in; }
    std::string Host(const char* relative) const { return (folder_.path() / relative).string(); }

    // The host file the reference opens for file i: the exact spelling when it is there.
    std::string Reference(int i) const {
        struct stat status;
        const std::string exact = Host(kFiles[i].host);
        if (!kFiles[i].other || ::lstat(exact.c_str(), &status) == 0) return exact;
        const std::string other = Host(kFiles[i].other);
        return ::lstat(other.c_str(), &status) == 0 ? other : exact;
    }
    bool Exists(const std::string& host, ino_t* inode = nullptr) const {
        struct stat status;
        if (::lstat(host.c_str(), &status) != 0) return false;
        if (inode) *inode = status.st_ino;
        return true;
    }

    void Compare(const std::string& what, long drives, long reference) {
        if (drives == reference) return;
        std::ostringstream text;
        text << "call " << calls << ", " << what << ": drives " << drives << ", descriptors "
             << reference;
        mismatches.push_back(text.str());
    }

    void FillBytes(Change& change) {
        change.length = 1 + Pick(static_cast<int>(sizeof change.bytes));
        for (int k = 0; k < change.length; ++k)
            change.bytes[k] = static_cast<unsigned char>('A' + Pick(26));
    }

    void Outside() {
        const int i = Pick(kFileCount);
        Change change;
        change.kind = static_cast<Change::Kind>(Pick(6));
        std::string path = Reference(i);
        if (change.kind == Change::kCreate && kFiles[i].other)
            path = Host(Chance(1, 2) ? kFiles[i].other : kFiles[i].host);
        std::snprintf(change.path, sizeof change.path, "%s", path.c_str());
        std::snprintf(change.temporary, sizeof change.temporary, "%s",
                      (fs::path(path).parent_path() / "new.tmp").c_str());
        change.offset = Pick(120);
        FillBytes(change);
        ++changes;
        if (Chance(1, 4) && other_.running() && other_.Make(change)) {
            ++changes_by_other_program;
            return;
        }
        Apply(change);
    }

    // A handle open through both (or, now and then, one that is not open), with the
    // reference's descriptor; -1 for the descriptor of a handle not open.
    HFILE AnyHandle(int& fd) {
        std::vector<int> open;
        for (std::size_t i = 0; i < fds_.size(); ++i)
            if (fds_[i] >= 0) open.push_back(static_cast<int>(i));
        if (open.empty() || Chance(1, 12)) {
            const int i = Pick(8);
            fd = fds_[i];
            return static_cast<HFILE>(5 + i);
        }
        const int i = open[Pick(static_cast<int>(open.size()))];
        fd = fds_[i];
        return static_cast<HFILE>(5 + i);
    }
    // The reference's handle for a new descriptor: the first free number from 5, as DOS's.
    HFILE Attach(int fd) {
        if (fd < 0) return HFILE_ERROR;
        for (std::size_t i = 0; i < fds_.size(); ++i) {
            if (fds_[i] >= 0) continue;
            fds_[i] = fd;
            return static_cast<HFILE>(5 + i);
        }
        ::close(fd);
        return HFILE_ERROR;
    }

    void Open() {
        const int i = Pick(kFileCount);
        const std::uint16_t modes[] = {OF_READ, OF_WRITE, OF_READWRITE};
        const int flags[] = {O_RDONLY, O_WRONLY, O_RDWR};
        const int mode = Pick(3);
        const HFILE drives = drives_.Lopen(kFiles[i].dos, modes[mode]);
        const HFILE reference = Attach(::open(Reference(i).c_str(), flags[mode] | O_NOFOLLOW));
        Compare(std::string("open ") + kFiles[i].dos + " mode " + std::to_string(mode), drives,
                reference);
        if (drives != reference && reference != HFILE_ERROR) Forget(reference);
        if (drives != reference && drives != HFILE_ERROR) drives_.Lclose(drives);
    }

    // After the drives created the file, the reference opens it, creating it if the drives did
    // not: it must be the empty file the drives made.
    void Create() {
        const int i = Pick(kFileCount);
        const HFILE drives = drives_.Lcreat(kFiles[i].dos, 0);
        const int fd = ::open(Reference(i).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0666);
        struct stat status {};
        if (fd >= 0 && ::fstat(fd, &status) == 0)
            Compare(std::string("size after create ") + kFiles[i].dos, status.st_size, 0);
        const HFILE reference = Attach(fd);
        Compare(std::string("create ") + kFiles[i].dos, drives, reference);
        if (drives != reference && reference != HFILE_ERROR) Forget(reference);
        if (drives != reference && drives != HFILE_ERROR) drives_.Lclose(drives);
    }

    void Forget(HFILE reference) {
        ::close(fds_[reference - 5]);
        fds_[reference - 5] = -1;
    }

    void Read() {
        int fd;
        const HFILE handle = AnyHandle(fd);
        const auto count = static_cast<std::uint16_t>(Pick(80));
        char through_drives[80] = {};
        char through_fd[80] = {};
        const std::uint16_t n = drives_.Lread(handle, through_drives, count);
        const ssize_t m = fd >= 0 ? ::read(fd, through_fd, count) : -1;
        const std::uint16_t expected = m < 0 ? kLreadError : static_cast<std::uint16_t>(m);
        const std::string what = "read " + std::to_string(count) + " of " + std::to_string(handle);
        Compare(what, n, expected);
        if (n == expected && m > 0 && std::memcmp(through_drives, through_fd, n) != 0)
            mismatches.push_back("call " + std::to_string(calls) + ", " + what + ": drives \"" +
                                 std::string(through_drives, n) + "\", descriptors \"" +
                                 std::string(through_fd, n) + "\"");
    }

    void Write() {
        int fd;
        const HFILE handle = AnyHandle(fd);
        char bytes[40];
        const int count = Pick(40);
        for (int k = 0; k < count; ++k) bytes[k] = static_cast<char>('0' + Pick(10));
        // The same bytes go twice to one file through both: the reference writes them after
        // the drives, at its own position, which must be where the drives wrote.
        const std::uint16_t n = drives_.Lwrite(handle, bytes, static_cast<std::uint16_t>(count));
        const ssize_t m = fd >= 0 ? ::write(fd, bytes, count) : -1;
        Compare("write " + std::to_string(count) + " to " + std::to_string(handle), n,
                m < 0 ? kLreadError : static_cast<std::uint16_t>(m));
    }

    void Seek() {
        int fd;
        const HFILE handle = AnyHandle(fd);
        const int origin = Pick(3);
        const int offset = origin == 0 ? Pick(150) : origin == 1 ? Pick(121) - 60 : Pick(81) - 60;
        const std::int32_t at = drives_.Llseek(handle, offset, static_cast<std::int16_t>(origin));
        const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
        const off_t expected = fd >= 0 ? ::lseek(fd, offset, whence[origin]) : -1;
        Compare("seek " + std::to_string(offset) + " from " + std::to_string(origin) + " on " +
                    std::to_string(handle),
                at, expected);
    }

    void Close() {
        int fd;
        const HFILE handle = AnyHandle(fd);
        const HFILE result = drives_.Lclose(handle);
        HFILE expected = HFILE_ERROR;
        if (fd >= 0) {
            expected = ::close(fd) == 0 ? 0 : HFILE_ERROR;
            fds_[handle - 5] = -1;
        }
        Compare("close " + std::to_string(handle), result, expected);
    }

    void Remove() {
        const int i = Pick(kFileCount);
        const std::string host = Reference(i);
        const bool there = Exists(host);
        Compare(std::string("remove ") + kFiles[i].dos, drives_.RemoveFile(kFiles[i].dos),
                there ? 0 : 2);
        Compare(std::string("there after remove ") + kFiles[i].dos, Exists(host), false);
    }

    // A rename (without replace, refused when the target exists) or a replacement.
    void Move(bool replace) {
        const int from = Pick(kFileCount);
        const int to = Pick(kFileCount);
        const std::string source = Reference(from);
        const std::string target = Reference(to);
        ino_t inode = 0;
        const bool there = Exists(source, &inode);
        const int expected = !there ? 2 : (!replace && Exists(target)) ? 5 : 0;
        const std::string what =
            std::string(replace ? "replace " : "rename ") + kFiles[from].dos + " " + kFiles[to].dos;
        Compare(what,
                replace ? drives_.ReplaceFile(kFiles[from].dos, kFiles[to].dos)
                        : drives_.RenameFile(kFiles[from].dos, kFiles[to].dos),
                expected);
        if (expected != 0) return;
        ino_t now = 0;
        Compare(what + ": the target is the source's file", Exists(target, &now) && now == inode,
                true);
        if (source != target) Compare(what + ": the source is gone", Exists(source), false);
    }

    std::mt19937 random_;
    OtherProgram& other_;
    MachineFolder folder_;
    simpc::DosDrives drives_{folder_.path()};
    std::array<int, 250> fds_{};
};

TEST(DosDrivesDifferentialTest, EveryCallAnswersAsPlainDescriptorsDo) {
    OtherProgram other;
    ASSERT_TRUE(other.running());
    const int descriptors_before = OpenDescriptorCount();
    int calls = 0, changes = 0, by_other = 0;
    std::vector<std::string> mismatches;
    for (unsigned seed = 1; seed <= 24; ++seed) {
        Differential run(seed, other);
        for (int step = 0; step < 400; ++step) run.Step();
        run.Finish();
        calls += run.calls;
        changes += run.changes;
        by_other += run.changes_by_other_program;
        for (const std::string& m : run.mismatches)
            mismatches.push_back("seed " + std::to_string(seed) + ", " + m);
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptors_before) << "descriptors left open";
    RecordProperty("calls", calls);
    RecordProperty("mismatches", static_cast<int>(mismatches.size()));
    std::printf(
        "%d calls through the drives and plain descriptors, %d changes past the drives "
        "(%d by another process), %zu mismatches\n",
        calls, changes, by_other, mismatches.size());
    for (std::size_t i = 0; i < mismatches.size() && i < 20; ++i) ADD_FAILURE() << mismatches[i];
    EXPECT_TRUE(mismatches.empty());
}

}  // namespace
