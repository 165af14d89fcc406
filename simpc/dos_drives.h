// The KERNEL file functions of the simulated PC: a handle table over host files.
//
// Two ways of naming files: over a machine folder, where paths are DOS paths on the drives
// C/, D/, ... of the folder (see dos_path.h), or host mode, where a path is a host path taken
// as it stands (for the tool working on files outside any machine). Handles are small
// integers as DOS gives them: the first free number from 5 up (0 to 4 belong to the standard
// devices), at most 250 open at once.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "simpc/dos_path.h"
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
    std::int16_t RemoveFile(const char* path);
    std::int16_t RenameFile(const char* from, const char* to);

    // The host file a path names: for an existing file, or (may_be_missing) one about to be
    // created. nullopt when the path is refused or its folder does not exist.
    std::optional<std::filesystem::path> HostPath(const char* path, bool may_be_missing) const;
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
    int open_handle_count() const;

  private:
    DosDrives(std::filesystem::path root, bool host_mode);

    struct OpenFile {
        std::FILE* stream = nullptr;
        bool can_read = false;
        bool can_write = false;
        enum class LastOp { kNone, kRead, kWrite } last = LastOp::kNone;
    };
    static constexpr int kFirstHandle = 5;
    static constexpr int kMaxOpen = 250;

    std::string CountKey(const char* path) const;
    vidsyn::HFILE Attach(std::FILE* stream, bool can_read, bool can_write);
    OpenFile* Find(vidsyn::HFILE file);

    std::filesystem::path root_;
    bool host_mode_ = false;
    DosPath current_;  // drive C, root
    std::array<OpenFile, kMaxOpen> files_{};
    std::map<std::string, int> opens_;
    std::map<std::string, int> creates_;
};

}  // namespace simpc
