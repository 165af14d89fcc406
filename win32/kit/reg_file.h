// A registry file of regedit's REGEDIT4 form, read for the keys and text values it sets
// below HKEY_LOCAL_MACHINE: what SETUP.EXE creates and removes again.
#pragma once

#include <string>
#include <vector>

namespace kit {

struct RegValue {
    std::string key;   // below HKEY_LOCAL_MACHINE, as the file spells it
    std::string name;  // "" for the key's default value (@)
    std::string text;
};

struct RegFile {
    std::vector<std::string> keys;  // every key named, in the file's order
    std::vector<RegValue> values;
    std::vector<std::string> errors;  // "line N: why" for each line that is not understood
};

// Reads the text of a REGEDIT4 file: [HKEY_LOCAL_MACHINE\KEY] lines and "NAME"="TEXT" or
// @="TEXT" lines with \\ and \" escapes. Comments (;) and blank lines are skipped; a key of
// another root, a value of another type or a value outside a key is an error.
RegFile ReadRegFile(const std::string& text);

}  // namespace kit
