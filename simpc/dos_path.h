// DOS paths of the simulated drives: parsing a path as the system would see it.
//
// A DOS path is "C:\WINDOWS\SYSTEM.INI", "\WINDOWS\SYSTEM.INI" (root of the current drive),
// "TAVK\TIMING.INI" (relative to the current directory) or "D:FILE.INI" (relative on drive D,
// see ParseDosPath). Every path is normalised into a drive letter and its names; nothing that
// parses can name a place outside its drive. A parsed path is held in fixed room, so parsing
// allocates nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace simpc {

// Longest DOS path accepted, as the system's MAX_PATH less its terminating NUL.
constexpr std::size_t kMaxDosPath = 259;

struct DosPath {
    // A relative path is added to the current directory, each at most kMaxDosPath long.
    static constexpr std::size_t kRoom = 2 * kMaxDosPath + 4;

    // "C:\WINDOWS\SYSTEM.INI" with the names as written; "C:\" for a drive root.
    char text[kRoom] = {'C', ':', '\\'};
    std::size_t size = 3;

    char drive() const { return text[0]; }  // upper case
    std::string_view Text() const { return {text, size}; }
    // The names after the root ("WINDOWS\SYSTEM.INI"), empty for the root.
    std::string_view Names() const { return Text().substr(3); }
    // The text in upper case, written into room: the key under which opens of one file are
    // counted.
    std::string_view Key(char (&room)[kRoom]) const;
    std::string Key() const;
};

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

}  // namespace simpc
