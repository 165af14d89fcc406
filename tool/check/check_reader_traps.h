// The reader traps of "vidsyn check": places where a profile file says one thing and the
// library's reader sees another. Every trap is confirmed by running the library's own reader
// operations (LoadSection, FindEntry, GetEntryValue, ProfileGetString) on the file:
//   - a key the lookup cannot find: a blank between the key and its "=", or a quote in it;
//   - a "[" inside a value or a comment, or a NUL byte anywhere, which ends the section's
//     text for the reader; two NUL bytes in a row also end the text in which it searches for
//     headers, so that it never finds the sections after them;
//   - a section longer than the reader loads, cut where the reader stops;
//   - a section or key given twice, of which the reader sees only the first;
//   - a value with quote characters, which the reader leaves out;
//   - a value longer than the buffer that the library's reader of that key passes.
#pragma once

#include <cstdint>
#include <string>

#include "tool/check/check_findings.h"
#include "tool/check/check_profile_text.h"

namespace vidsyn {
struct LibraryState;
}

namespace vidsyn_tool {

// Which profile file a text is: it decides how the library reads each of its lines.
enum class FileRole { kCardFile, kMonitorFile, kTimingFile, kAdjustFile, kInstallFile };

struct CheckedFile {
    FileRole role;
    ProfileText text;
};

// Whether the library reads the key of a line by name (all keys but the register lines of
// the card file's script sections, which are read as a listing).
bool ReadByName(FileRole role, const std::string& section, const std::string& key);

// The size of the buffer into which the library reads a key's value (the common value buffer
// unless the key's reader passes a smaller one).
std::uint16_t ValueBufferSize(FileRole role, const std::string& section, const std::string& key);

void CheckReaderTraps(vidsyn::LibraryState& lib, const CheckedFile& file, Findings& findings);

}  // namespace vidsyn_tool
