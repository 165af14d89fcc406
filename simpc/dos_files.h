// The file calls of the simulated PC's DOS as one table of operations, for the programs that
// work on a machine folder from outside the library (the installer's system layer, the
// restart): tests put a fault-injecting table in its place.
//
// Over the table: a file read whole, and a file replaced whole so that it is either its old
// bytes or the complete new ones, whatever call fails.
#pragma once

#include <cstdint>
#include <string>

#include "simpc/dos_drives.h"

namespace simpc {

class DosFiles {
  public:
    virtual ~DosFiles() = default;
    // As the KERNEL functions of the same names (see vidsyn/platform.h).
    virtual vidsyn::HFILE Lopen(const char* path, std::uint16_t mode) = 0;
    virtual vidsyn::HFILE Lcreat(const char* path, std::uint16_t attributes) = 0;
    virtual std::uint16_t Lread(vidsyn::HFILE file, void* buffer, std::uint16_t count) = 0;
    virtual std::uint16_t Lwrite(vidsyn::HFILE file, const void* buffer, std::uint16_t count) = 0;
    virtual vidsyn::HFILE Lclose(vidsyn::HFILE file) = 0;
    virtual vidsyn::HFILE CommitFile(vidsyn::HFILE file) = 0;
    // 0, or a DOS error code: 2 when the file does not exist.
    virtual std::int16_t RemoveFile(const char* path) = 0;
    // Renames within a drive; fails when the target exists. 0, or a DOS error code (2: the
    // source does not exist).
    virtual std::int16_t RenameFile(const char* from, const char* to) = 0;
    // Puts from in the place of to in one step, whether or not to exists: to is either the
    // old file or the new one. 0, or a DOS error code (2: from does not exist).
    virtual std::int16_t ReplaceFile(const char* from, const char* to) = 0;
    // As the system's start-up carries out a pending replacement: as ReplaceFile, and a
    // read-only to is replaced too.
    virtual std::int16_t ReplaceAtStart(const char* from, const char* to) = 0;
    // Whether a file of that name exists (opened or not).
    virtual bool Exists(const char* path) = 0;
};

// The table over any object with the same calls (the DOS drives, a system layer): the calls
// are forwarded as they stand, their results taken to the table's widths.
template <typename Calls>
class ForwardedFiles : public DosFiles {
  public:
    explicit ForwardedFiles(Calls& calls) : calls_(calls) {}
    vidsyn::HFILE Lopen(const char* path, std::uint16_t mode) override {
        return static_cast<vidsyn::HFILE>(calls_.Lopen(path, mode));
    }
    vidsyn::HFILE Lcreat(const char* path, std::uint16_t attributes) override {
        return static_cast<vidsyn::HFILE>(calls_.Lcreat(path, attributes));
    }
    std::uint16_t Lread(vidsyn::HFILE file, void* buffer, std::uint16_t count) override {
        return static_cast<std::uint16_t>(calls_.Lread(file, buffer, count));
    }
    std::uint16_t Lwrite(vidsyn::HFILE file, const void* buffer, std::uint16_t count) override {
        return static_cast<std::uint16_t>(calls_.Lwrite(file, buffer, count));
    }
    vidsyn::HFILE Lclose(vidsyn::HFILE file) override {
        return static_cast<vidsyn::HFILE>(calls_.Lclose(file));
    }
    vidsyn::HFILE CommitFile(vidsyn::HFILE file) override {
        return static_cast<vidsyn::HFILE>(calls_.CommitFile(file));
    }
    std::int16_t RemoveFile(const char* path) override {
        return static_cast<std::int16_t>(calls_.RemoveFile(path));
    }
    std::int16_t RenameFile(const char* from, const char* to) override {
        return static_cast<std::int16_t>(calls_.RenameFile(from, to));
    }
    std::int16_t ReplaceFile(const char* from, const char* to) override {
        return static_cast<std::int16_t>(calls_.ReplaceFile(from, to));
    }
    // Calls without a start-up's replacement of their own replace as ReplaceFile does.
    std::int16_t ReplaceAtStart(const char* from, const char* to) override {
        if constexpr (requires { calls_.ReplaceFileAtStart(from, to); })
            return static_cast<std::int16_t>(calls_.ReplaceFileAtStart(from, to));
        else
            return ReplaceFile(from, to);
    }
    bool Exists(const char* path) override { return calls_.Exists(path); }

  private:
    Calls& calls_;
};

// The table over the machine folder's DOS drives.
using DriveFiles = ForwardedFiles<DosDrives>;

enum class ReadResult { kRead, kMissing, kFailed };

// Reads the whole file into text. kMissing when there is no such file; kFailed when it
// exists but does not open, or a read or the close failed (text is then not to be used).
ReadResult ReadWholeFile(DosFiles& files, const char* path, std::string& text);

// Makes the file hold text: written under the temporary name (the path with its extension
// replaced by .TMP) and put in the file's place only once complete. existing: the file was
// read and is replaced; otherwise it is new and the rename fails when a file of that name
// exists after all (so a file that could not be opened is never overwritten). True when the
// file holds text; false when it holds what it held, and no temporary file is left unless
// removing it failed too.
bool WriteWholeFile(DosFiles& files, const char* path, const std::string& text, bool existing);

// The path with its file name's extension replaced by extension (".TMP").
std::string SiblingPath(const std::string& path, const std::string& extension);

}  // namespace simpc
