// DOS paths of the simulated drives: parsing a path as the system would see it, and mapping it
// to a host file inside the machine folder.
//
// A DOS path is "C:\WINDOWS\SYSTEM.INI", "\WINDOWS\SYSTEM.INI" (root of the current drive),
// "TAVK\TIMING.INI" (relative to the current directory) or "D:FILE.INI" (relative on drive D,
// see ParseDosPath). Every path is normalised into a drive letter and a list of names; nothing
// that parses can name a place outside its drive.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simpc {

struct DosPath {
    char drive = 'C';                // upper-case drive letter
    std::vector<std::string> names;  // folder names and the file name, as written

    // "C:\WINDOWS\SYSTEM.INI" with the names as written; "C:\" for a drive root.
    std::string Text() const;
    // The same text in upper case: the key under which opens of one file are counted.
    std::string Key() const;
};

// Longest DOS path accepted, as the system's MAX_PATH less its terminating NUL.
constexpr std::size_t kMaxDosPath = 259;

// Parses path against the current directory. Fails (nullopt) for an empty or over-long path,
// a ".." that would climb above the drive root, a name holding a character DOS forbids
// (control characters and < > " / | ? * :), an empty name ("C:\A\\B", a trailing
// backslash), a network path ("\\server"), and a device name (CON, NUL, AUX, PRN, CLOCK$,
// COM1..COM9, LPT1..LPT9, with or without an extension). The forward slash is refused rather
// than taken as a separator, so a host path such as "/etc/passwd" never parses.
// A drive-relative path on another drive than the current one ("D:FILE.INI" while the
// current directory is on C:) is taken from the root of that drive: the simulated system
// keeps a current directory for one drive only.
// With folder, the path names a folder and may be a drive root ("C:\\", "\\").
std::optional<DosPath> ParseDosPath(std::string_view path, const DosPath& current,
                                    bool folder = false);

// One entry of a host folder as a listing found it.
struct FolderEntry {
    std::string name;                 // as the host spells it
    std::string upper;                // the same in upper case
    std::filesystem::file_type type;  // of the entry itself: a link is a symlink
};

// Listings of host folders (entries sorted by name), each made on first use and kept until
// Forget. A folder that cannot be read lists nothing.
class FolderListings {
  public:
    const std::vector<FolderEntry>& Of(const std::filesystem::path& folder);
    void Forget() { listings_.clear(); }

  private:
    static constexpr std::size_t kMaxKept = 1024;  // folders kept at most
    std::map<std::string, std::vector<FolderEntry>> listings_;
};

// Finds the host file or folder of a DOS path inside machine_root (the folder holding C/,
// D/, ...). Every name, the drive letter included, is matched without regard to case; when
// several host names match, the exact spelling wins, then the first in sorted order.
// Symbolic links are never followed, so the result always lies inside machine_root.
// With may_be_missing, the last name need not exist (the file is about to be created): its
// folder must exist and the result ends in the name as written.
// Returns nullopt when the drive or a folder on the way does not exist. The folders on the
// way are read through listings; without them, afresh.
std::optional<std::filesystem::path> MapDosPath(const std::filesystem::path& machine_root,
                                                const DosPath& path, bool may_be_missing,
                                                FolderListings& listings);
std::optional<std::filesystem::path> MapDosPath(const std::filesystem::path& machine_root,
                                                const DosPath& path, bool may_be_missing);

}  // namespace simpc
