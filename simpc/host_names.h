// Finding the host file a DOS path names inside a machine folder, afresh at every call.
//
// Nothing is remembered from one call to the next: every lookup starts again at the machine
// folder, so a file that another program created, renamed or removed, a folder renamed and
// replaced, or a mount put in place is seen by the next call. A path is first opened with
// its exact spelling in one system call that refuses symbolic links and stays beneath the
// machine folder (openat2 with RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH). Only when that misses
// are the folders on the way read, one at a time, for a name that matches without regard to
// case: the exact spelling wins, then the first in sorted order. Each name is opened relative
// to the folder found before it and never through a link, so whatever is found lies inside
// the machine folder. Names are matched in fixed room: nothing here allocates.
#pragma once

#include <limits.h>
#include <sys/stat.h>

#include <cstddef>
#include <string_view>

#include "simpc/dos_path.h"

namespace simpc {

// A host descriptor, closed when its holder goes.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor();
    Descriptor(Descriptor&& other) noexcept : descriptor_(other.Release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return descriptor_; }
    int Release();
    explicit operator bool() const { return descriptor_ >= 0; }

  private:
    int descriptor_ = -1;
};

// An entry of a host folder that a path names: the folder, open, and the entry's name in it
// as the host spells it (as the path wrote it when the entry does not exist).
struct HostEntry {
    Descriptor folder;
    char name[NAME_MAX + 1] = {};
    bool exists = false;
    struct stat status {};  // of the entry itself, when it exists
    // For a DOS path, the entry's path from the machine folder as the host spells it
    // ("C/WINDOWS/SYSTEM.INI").
    char relative[DosPath::kRoom] = {};

    bool regular() const { return exists && S_ISREG(status.st_mode); }
    bool folder_entry() const { return exists && S_ISDIR(status.st_mode); }
    // A file without its owner's write permission: what DOS calls a read-only file.
    bool read_only() const { return exists && (status.st_mode & S_IWUSR) == 0; }
};

// Opens the file a DOS path names under machine_root with flags (O_RDONLY or O_RDWR), never
// through a link; a FIFO or device does not make the open wait, so the caller checks what it
// opened. -1 when the path names nothing that can be opened so. by_whole_path, when given, is
// set when the file was opened by its whole host path as WholeHostPath writes it, no name on
// the way a link.
int OpenDosFile(const char* machine_root, const DosPath& path, int flags,
                bool* by_whole_path = nullptr);
// The host path of a DOS path under machine_root, its names as written
// ("/machines/pc/C/WINDOWS/SYSTEM.INI"); false when there is no machine folder or it does not
// fit.
bool WholeHostPath(const char* machine_root, const DosPath& path, char (&whole)[PATH_MAX]);
// The same for a host path as it stands: links in its folders are followed, not in its name.
int OpenHostFile(const char* path, int flags);

// Finds the entry a DOS path names under machine_root (a drive root names the drive's folder
// in the machine folder). With may_be_missing the entry need not exist, only its folder.
// False when a folder on the way is missing or a link, the entry is a link, or it is missing
// without may_be_missing.
bool FindDosEntry(const char* machine_root, const DosPath& path, bool may_be_missing,
                  HostEntry& entry);
// The same for a host path as it stands (without relative): links in its folders are
// followed, not in its last name.
bool FindHostEntry(const char* path, bool may_be_missing, HostEntry& entry);

// Whether two descriptors are on one folder.
bool SameFolder(int a, int b);

// Writes what an open file or folder holds out to the disk (fsync, tried again when a signal
// cuts it short). 0, or -1 with errno set.
int FlushToDisk(int descriptor);
// Makes a write past the process's file size limit fail (EFBIG), as a full disk makes it come
// up short, instead of ending the process with SIGXFSZ halfway through a file: every writer
// of machine-folder files then reports the failed write and leaves the old file. Once per
// process; later calls do nothing.
void FailWritesPastFileSizeLimit();
// Writes a folder's entries out to the disk, so that a rename in it survives a crash of the
// system. false, with errno set, when the folder does not open or the flush fails.
bool FlushFolder(const char* path);

}  // namespace simpc
