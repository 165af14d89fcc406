// An INI file as the lines it is made of, for edits that leave every other byte as it was:
// the Windows profile files that other programs share (WININIT.INI) are edited line by
// line, never loaded and written back, so that repeated keys, spacing, blank lines and
// comments all stay.
//
// Syntax, as the system's profile functions read it: a section header is "[" name "]"
// after leading blanks; an entry is a line with "=", its key the text before it and its
// value the text after it, both without surrounding blanks; lines starting with ";" and
// lines without "=" are neither. Section names and keys compare without regard to case.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace simpc {

struct IniLine {
    std::size_t begin = 0;  // offset of the line's first byte
    std::size_t end = 0;    // offset just after its line break (or the end of the text)
    bool header = false;
    bool entry = false;
    std::string section;  // the header's name, or the section the line stands in
    std::string key;      // of an entry
    std::string value;    // of an entry
};

// Every line of text in order; a text that does not end in a line break ends with its last line.
std::vector<IniLine> SplitIniLines(const std::string& text);

// The entries of section in the order they stand, repeated keys included.
std::vector<IniLine> SectionEntries(const std::string& text, const std::string& section);

// text with key = value in section: the first line of the key in the section gets the new
// value (its key as it stood, its line break kept); otherwise a line "key=value" CR LF goes
// after the section's last entry, or after its header when it has none; a missing section
// is added at the end of the text with a CR LF first when the text does not end in a line
// break. Every other byte stays.
std::string SetIniEntry(const std::string& text, const std::string& section, const std::string& key,
                        const std::string& value);

// text without the given lines (as SplitIniLines or SectionEntries gave them).
std::string RemoveIniLines(const std::string& text, const std::vector<IniLine>& lines);

}  // namespace simpc
