// An in-memory disk for tests, the fuzzer and the benchmark: DOS files kept as byte strings,
// paths matched without regard to case, handles like the system's, and counters of the opens
// of each path. Writes can be made to come up short, as on a full disk. SYSTEM.INI values,
// the Windows directory and the Windows version are settable. Free of any test framework.
//
// The disk also keeps what would survive a power loss: a file's bytes reach it when the file
// is committed, a rename or replacement carries the name over at once (renames are written
// through) with whatever of the file had reached it (nothing: an empty file), a removal takes
// the file away. Files set by the test are on it from the start.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "tests/support/null_platform.h"

namespace vidsyn_test {

class MemoryPlatform : public NullPlatform {
  public:
    // --- The disk.
    void SetFile(const std::string& path, const std::string& bytes);
    bool HasFile(const std::string& path) const;
    // The file's bytes, or an empty text when it does not exist.
    std::string File(const std::string& path) const;
    // Every file's path (in upper case) and bytes.
    const std::map<std::string, std::string>& Files() const { return files_; }
    void RemoveAll() {
        files_.clear();
        durable_.clear();
        read_only_.clear();
    }
    // The file's bytes as a power loss now would leave them; nullopt when it would be gone.
    std::optional<std::string> DurableFile(const std::string& path) const;
    // Called after every call that changes the disk (create, write, commit, remove, rename),
    // for a test that looks at what a power loss at that moment would leave.
    void SetAfterChange(std::function<void()> after_change) {
        after_change_ = std::move(after_change);
    }
    // A read-only file, as DOS keeps it: it opens for reading only, cannot be created over
    // or removed, but can be renamed (and keeps the attribute under its new name).
    void SetReadOnly(const std::string& path, bool read_only = true);

    // Successful _lopen and _lcreat calls on the path since the last ResetCounts.
    int OpenCount(const std::string& path) const;
    int TotalOpens() const { return total_opens_; }
    void ResetCounts();
    int OpenHandles() const { return static_cast<int>(handles_.size()); }

    // A full disk: after this many more bytes, every write comes up short. -1: no limit.
    void SetWriteBudget(long bytes) { write_budget_ = bytes; }

    // --- The Windows environment.
    void SetSystemIni(const std::string& section, const std::string& key, const std::string& value);
    void SetWindowsDirectory(const std::string& directory) { windows_directory_ = directory; }
    void SetVersion(std::uint32_t version) { version_ = version; }

    // --- Platform.
    vidsyn::HFILE Lopen(const char* path, std::uint16_t mode) override;
    vidsyn::HFILE Lcreat(const char* path, std::uint16_t attributes) override;
    std::uint16_t Lread(vidsyn::HFILE file, void* buffer, std::uint16_t count) override;
    std::uint16_t Lwrite(vidsyn::HFILE file, const void* buffer, std::uint16_t count) override;
    std::int32_t Llseek(vidsyn::HFILE file, std::int32_t offset, std::int16_t origin) override;
    vidsyn::HFILE Lclose(vidsyn::HFILE file) override;
    std::int16_t RemoveFile(const char* path) override;
    std::int16_t RenameFile(const char* from, const char* to) override;
    // Replaces an existing file in one step; a read-only target or an open one is refused.
    std::int16_t ReplaceFile(const char* from, const char* to) override;
    vidsyn::HFILE CommitFile(vidsyn::HFILE file) override;
    std::int16_t GetPrivateProfileString(const char* section, const char* key,
                                         const char* default_text, char* buffer, std::int16_t size,
                                         const char* file) override;
    std::uint16_t GetWindowsDirectory(char* buffer, std::uint16_t size) override;
    std::uint32_t GetVersion() override { return version_; }

  private:
    struct OpenFile {
        std::string path;  // upper case
        std::uint32_t position = 0;
        bool writable = false;
    };

    static std::string Key(const std::string& path);
    bool IsOpen(const std::string& key) const;
    bool IsReadOnly(const std::string& key) const;
    OpenFile* Handle(vidsyn::HFILE file);
    vidsyn::HFILE NewHandle(const std::string& key, bool writable);
    std::int16_t Move(const char* from, const char* to, bool replace);
    void Changed() {
        if (after_change_) after_change_();
    }

    std::map<std::string, std::string> files_;
    std::map<std::string, std::string> durable_;  // what a power loss would leave
    std::function<void()> after_change_;
    std::map<std::string, bool> read_only_;
    std::map<vidsyn::HFILE, OpenFile> handles_;
    std::map<std::string, int> open_counts_;
    int total_opens_ = 0;
    long write_budget_ = -1;
    std::map<std::string, std::string> system_ini_;  // "SECTION\nKEY" in upper case
    std::string windows_directory_ = "C:\\WINDOWS";
    std::uint32_t version_ = 0x5F03;  // Windows 95
};

}  // namespace vidsyn_test
