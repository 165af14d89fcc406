// Editing a REGEDIT4 file as text: values set under their keys and keys removed, with every
// other line of the file (other keys, comments, spacing) kept as it is.
#pragma once

#include <string>
#include <vector>

namespace vidsyn_tool {

// One text value to set: key path below HKEY_LOCAL_MACHINE, value name, its text.
struct RegistryTextValue {
    std::string key;
    std::string name;
    std::string text;
};

// The value line as REGEDIT4 writes it: "Name"="text" with \ and " escaped.
std::string RegistryValueLine(const std::string& name, const std::string& text);

// The file with each value set: its line replaced where the key holds it, else added after
// the key's last value line, else the key added at the end. Keys below one of remove_below
// (paths compared without regard to case) are taken out with their lines first. An empty
// file becomes a REGEDIT4 file. The file's line ends (CR LF or LF) are kept.
std::string EditRegistryText(const std::string& file, const std::vector<std::string>& remove_below,
                             const std::vector<RegistryTextValue>& values);

}  // namespace vidsyn_tool
