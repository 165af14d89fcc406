// The KERNEL file functions of the simulated PC: a handle table over host files.
//
// Two ways of naming files: over a machine folder, where paths are DOS paths on the drives
// C/, D/, ... of the folder (see dos_path.h), or host mode, where a path is a host path taken
// as it stands (for the tool working on files outside any machine). Handles are small
// integers as DOS gives them: the first free number from 5 up (0 to 4 belong to the standard
// devices), at most 250 open at once.
//
// Every call finds its host file afresh, from the machine folder down (see host_names.h):
// nothing of a path is taken on trust from one call to the next, so what another program
// creates, renames or removes in the machine folder is seen by the next call. A handle is a
// host descriptor with a position of its own, so it reads and writes what a plain descriptor on
// the file would: another program's writes at once, the current size at a seek from the end,
// and the file it opened even after its name was removed or given to another file. A file
// opened for reading keeps its descriptor after the handle closes (see read_descriptors.h):
// the next open of the path looks at the path once and, when it still names that file, reads
// through the same descriptor.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "simpc/dos_path.h"
#include "simpc/host_names.h"
#include "simpc/read_descriptors.h"
#include "vidsyn/platform/platform.h"

namespace simpc {

class DosDrives {
  public:
    // Files on the drives of machine_root; the current directory starts as C:\.
    explicit DosDrives(std::filesystem::path machine_root);
    // Host mode: paths are host paths, used as given.
    static DosDrives HostFiles();
    ~DosDrives();
    DosDrives(DosDrives&& other) noexcept;
    DosDrives& operator=(DosDrives&&) = delete;
    DosDrives(const DosDrives&) = delete;
    DosDrives& operator=(const DosDrives&) = delete;

    vidsyn::HFILE Lopen(const char* path, std::uint16_t mode);
    vidsyn::HFILE Lcreat(const char* path, std::uint16_t attributes);
    std::uint16_t Lread(vidsyn::HFILE file, void* buffer, std::uint16_t count);
    std::uint16_t Lwrite(vidsyn::HFILE file, const void* buffer, std::uint16_t count);
    std::int32_t Llseek(vidsyn::HFILE file, std::int32_t offset, std::int16_t origin);
    vidsyn::HFILE Lclose(vidsyn::HFILE file);
    // Writes the file's data out to the disk (fsync). 0, or HFILE_ERROR for a handle that is
    // not open or a flush that failed.
    vidsyn::HFILE CommitFile(vidsyn::HFILE file);
    std::int16_t RemoveFile(const char* path);
    // Fails when the target exists (DOS error 5), as DOS's rename does. Both renames are
    // written through: the folders of both names are flushed to the disk before they return.
    std::int16_t RenameFile(const char* from, const char* to);
    // The simulated system's own replacement, in one step: from takes the place of to,
    // whether or not to exists (but not of a read-only file).
    std::int16_t ReplaceFile(const char* from, const char* to);
    // As the system's start-up carries out a pending replacement: as ReplaceFile, and a
    // read-only to is replaced too (the new file keeps its own attributes).
    std::int16_t ReplaceFileAtStart(const char* from, const char* to);

    // The host file or folder a path names: an existing one as the host spells it, or
    // (may_be_missing) one about to be created, its last name as written. nullopt when the
    // path is refused or its folder does not exist.
    std::optional<std::filesystem::path> HostPath(const char* path, bool may_be_missing) const;
    // Whether a file or folder of that name exists on the drives.
    bool Exists(const char* path) const { return HostPath(path, false).has_value(); }
    // The normalised DOS path ("C:\WINDOWS\SYSTEM.INI"); in host mode the path as given.
    std::optional<std::string> FullPath(const char* path) const;

    // Sets the current directory (an absolute DOS path of an existing folder); false when
    // the path is refused or no such folder exists. Not available in host mode.
    bool SetCurrentDirectory(const char* path);
    std::string CurrentDirectory() const { return std::string(current_.Text()); }

    // The drives the machine folder holds ("C:\\", "D:\\"), in order; none in host mode.
    std::vector<std::string> DriveRoots() const;

    bool host_mode() const { return host_mode_; }
    const std::filesystem::path& machine_root() const { return root_; }

    // The Lopen calls of a file, successful or not, counted under the upper-case full DOS
    // path (the path as given in host mode, or when it cannot be parsed).
    int OpensOf(const std::string& path) const;
    int open_handle_count() const;

  private:
    DosDrives(std::filesystem::path root, bool host_mode);

    // A handle keeps its own file position, as DOS keeps one per open file: reads and writes
    // go to it, and a seek only moves it, so a seek costs no system call (a seek to the end
    // costs one, for the size).
    struct OpenFile {
        int descriptor = -1;
        bool can_read = false;
        bool can_write = false;
        std::int64_t position = 0;
        int kept = -1;  // the entry of the kept read descriptors it reads through, or -1
        bool in_use() const { return descriptor >= 0; }
    };
    static constexpr int kFirstHandle = 5;
    static constexpr int kMaxOpen = 250;

    using Counts = std::map<std::string, int, std::less<>>;
    // Counts a call on path (parsed as dos, or null) without allocating for a path seen before.
    static void Count(Counts& counts, const char* path, const DosPath* dos);
    // The host entry of a path, found afresh.
    bool Locate(const char* path, bool may_be_missing, HostEntry& entry) const;
    std::int16_t Move(const char* from, const char* to, bool replace, bool over_read_only = false);
    vidsyn::HFILE Attach(int descriptor, bool can_read, bool can_write, int kept = -1);
    // Opens path for reading through a kept descriptor, or opens it afresh and keeps it.
    vidsyn::HFILE OpenForReading(const char* path, const DosPath* dos);
    OpenFile* Find(vidsyn::HFILE file);

    std::filesystem::path root_;
    bool host_mode_ = false;
    DosPath current_;  // drive C, root
    std::array<OpenFile, kMaxOpen> files_{};
    Counts opens_;
    std::unique_ptr<ReadDescriptors> kept_ = std::make_unique<ReadDescriptors>();
};

}  // namespace simpc
