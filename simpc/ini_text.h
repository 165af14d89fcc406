// INI text split into its key lines by inih, with the line number of each.
//
// Shared by machine.ini and the system's own INI files. Leading blanks of a line are dropped
// before inih sees it, so an indented line is a line of its own and never the continuation
// of the previous value.
#pragma once

#include <functional>
#include <string>

namespace simpc {

struct IniEntry {
    const char* section;  // as written; "" before the first section header
    const char* name;
    const char* value;  // blanks around it and a " ;" comment removed
    int line;           // 1-based
};

// Calls on_entry for every key line, in order, and on_error for a line that is too long
// (over 197 characters) or holds a NUL byte (the text of both is dropped) and for the first
// line that is neither a section header, a key line, a comment nor blank.
// on_section, when given, is called for every section header with its name and line, so that
// a section without keys is seen as well.
void ParseIniText(const std::string& text, const std::function<void(const IniEntry&)>& on_entry,
                  const std::function<void(int line, const std::string& message)>& on_error,
                  const std::function<void(const std::string& name, int line)>& on_section = {});

}  // namespace simpc
