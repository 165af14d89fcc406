// Adding entries to a profile file (card file, MONITOR.INI) as text: what is missing goes in,
// every line that stands is kept as it is, so that an install never changes a value a user
// or an earlier install wrote.
#pragma once

#include <string>
#include <vector>

namespace vidsyn_tool {

struct ProfileEntryText {
    std::string key;
    std::string value;
};

// The text with each entry in section. An entry whose key the section already has (compared
// without regard to case, as the library reads keys) is left as it stands and its key goes to
// kept; the others go to added and are written, in the order given, after the section's last
// entry, or after its header when it has none. A missing section is added at the end of the
// text after a blank line. New lines take the file's own line ends (CR LF when it has any).
// Of a section that stands twice, the first, the one the library reads, gets the entries.
std::string WithEntries(const std::string& text, const std::string& section,
                        const std::vector<ProfileEntryText>& entries,
                        std::vector<std::string>& added, std::vector<std::string>& kept);

// Whether name can be a section name the library reads back as it is: printable, without
// "]", not starting with ";" or "[", and without blanks at either end.
bool CanBeSectionName(const std::string& name);

}  // namespace vidsyn_tool
