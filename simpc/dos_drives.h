// The KERNEL file functions of the simulated PC: a handle table over host files.
//
// Two ways of naming files: over a machine folder, where paths are DOS paths on the drives
// C/, D/, ... of the folder (see dos_path.h), or host mode, where a path is a host path taken
// as it stands (for the tool working on files outside any machine). Handles are small
// integers as DOS gives them: the first free number from 5 up (0 to 4 belong to the standard
// devices), at most 250 open at once.
//
// Finding the host file of a DOS path takes a look at every folder on the way (names match
// without regard to case), so each path, as the caller wrote it, is resolved once and
// remembered until a file on its drive is created, renamed or removed through these
// functions (or HostPath is asked for a file about to be created). A file that was removed
// behind the machine's back is noticed when it fails to open, and the path is resolved
// afresh; a file created behind its back is seen after ForgetPaths.
//
// Over a machine folder, a small file opened for reading is answered from its bytes kept in
// memory while the host reports no change to it (see kept_files.h): a handle then reads and
// seeks in those bytes without a system call. Opening a file for writing, creating, renaming
// or removing one through these functions forgets every kept file; a handle reading kept
// bytes of a file that is then opened for writing or created over goes on from a real
// descriptor at the same position, so it sees the writes as a descriptor would.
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
#include "simpc/kept_files.h"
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

    // The host file a path names: for an existing file, or (may_be_missing) one about to be
    // created, which makes the drive's paths be resolved afresh. nullopt when the path is
    // refused or its folder does not exist.
    std::optional<std::filesystem::path> HostPath(const char* path, bool may_be_missing) const;
    // Resolves every path afresh from now on: for callers that changed the machine folder
    // other than through these functions.
    void ForgetPaths() const;
    // Whether a file or folder of that name exists on the drives.
    bool Exists(const char* path) const { return HostPath(path, false).has_value(); }
    // The normalised DOS path ("C:\WINDOWS\SYSTEM.INI"); in host mode the path as given.
    std::optional<std::string> FullPath(const char* path) const;

    // Sets the current directory (an absolute DOS path of an existing folder); false when
    // the path is refused or no such folder exists. Not available in host mode.
    bool SetCurrentDirectory(const char* path);
    std::string CurrentDirectory() const { return current_.Text(); }

    // The drives the machine folder holds ("C:\\", "D:\\"), in order; none in host mode.
    std::vector<std::string> DriveRoots() const;

    bool host_mode() const { return host_mode_; }
    const std::filesystem::path& machine_root() const { return root_; }

    // Every Lopen and Lcreat call, successful or not, counted per file under the upper-case
    // full DOS path (the path as given in host mode, or when it cannot be parsed).
    const std::map<std::string, int>& opens_per_path() const { return opens_; }
    const std::map<std::string, int>& creates_per_path() const { return creates_; }
    int OpensOf(const std::string& path) const;
    // Opens answered from kept bytes, without reading the disk.
    int kept_opens() const { return kept_opens_; }
    int open_handle_count() const;

  private:
    DosDrives(std::filesystem::path root, bool host_mode);

    // A handle keeps its own file position, as DOS keeps one per open file: reads and writes
    // go to it, and a seek only moves it, so a seek costs no system call (a seek to the end
    // costs one fstat). A handle reading kept bytes has no descriptor.
    struct OpenFile {
        int descriptor = -1;
        std::shared_ptr<const KeptFile> kept;  // the bytes read, when no descriptor
        bool can_read = false;
        bool can_write = false;
        std::int64_t position = 0;
        bool in_use() const { return descriptor >= 0 || kept; }
    };
    // What a path, as the caller wrote it, names on the drives.
    struct Resolution {
        std::string host;              // the host file or folder; empty when the path names none
        bool regular = false;          // host is a regular file
        std::string count_key;         // the key of opens_ and creates_
        int* opens = nullptr;          // the path's count in opens_, once it was opened
        int drive = -1;                // 0 for A: ...; -1 when the path is refused on any drive
        std::uint32_t generation = 0;  // of the drive when the path was resolved
    };
    static constexpr int kFirstHandle = 5;
    static constexpr int kMaxOpen = 250;
    static constexpr std::size_t kMaxRemembered = 1024;  // paths remembered at most

    std::string CountKey(const char* path) const;
    // The path resolved, from memory when nothing changed on its drive since.
    Resolution& Resolve(const char* path) const;
    void Fill(Resolution& resolution, const char* path) const;
    // Something on the drive of path was (or is about to be) created, renamed or removed.
    void DriveChanged(const char* path) const;
    void ForgetDrive(int drive) const;
    std::int16_t Move(const char* from, const char* to, bool replace);
    vidsyn::HFILE Attach(int descriptor, bool can_read, bool can_write,
                         std::shared_ptr<const KeptFile> kept = nullptr);
    // A read of a file the drives keep: a handle on its kept bytes, or HFILE_ERROR to read the
    // disk.
    vidsyn::HFILE OpenKept(const std::string& host);
    // host is about to be written: kept bytes are forgotten, and handles reading the kept bytes
    // of host go on from a descriptor.
    void BeforeWrite(const std::string& host);
    OpenFile* Find(vidsyn::HFILE file);

    std::filesystem::path root_;
    bool host_mode_ = false;
    DosPath current_;  // drive C, root
    std::array<OpenFile, kMaxOpen> files_{};
    std::map<std::string, int> opens_;
    std::map<std::string, int> creates_;
    // Resolved paths by the text as written (relative ones against current_), and the
    // number of changes seen per drive letter.
    mutable std::map<std::string, Resolution, std::less<>> resolved_;
    mutable std::array<std::uint32_t, 26> generations_{};
    mutable Resolution host_resolution_;  // host mode resolves every time, into this
    // The folders that resolving has read, forgotten with the resolved paths at a change.
    mutable FolderListings listings_;
    std::unique_ptr<KeptFiles> kept_;  // made at the first read over a machine folder
    bool kept_tried_ = false;
    int kept_opens_ = 0;
};

}  // namespace simpc
