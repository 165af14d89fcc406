// Splitting an INI text into lines and editing it line by line.
#include "simpc/ini_lines.h"

#include <strings.h>

#include <algorithm>

namespace simpc {
namespace {

// Treats an INI text as a run of lines, each described by byte offsets into that text, and edits
// it by cutting and joining around those offsets. SplitIniLines does the parsing for the lookups
// and for SetIniEntry, so they agree on what a section or an entry is. The edits return a new text
// and leave all bytes outside the changed lines as they were, comments and blank lines included.
// Offsets are good only for the text they were split from.
std::string Trimmed(const std::string& text, std::size_t begin, std::size_t end) {
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.substr(begin, end - begin);
}

bool SameName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// The end of the line's text, before its CR LF or LF.
std::size_t TextEnd(const std::string& text, const IniLine& line) {
    std::size_t end = line.end;
    // The LF has to go first, as the CR is the last character only once it is gone.
    if (end > line.begin && text[end - 1] == '\n') --end;
    if (end > line.begin && text[end - 1] == '\r') --end;
    return end;
}

}  // namespace

std::vector<IniLine> SplitIniLines(const std::string& text) {
    std::vector<IniLine> lines;
    std::string section;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t newline = text.find('\n', begin);
        IniLine line;
        line.begin = begin;
        // The end takes in the LF, so each line begins where the one before ended and together
        // they cover the whole text.
        line.end = newline == std::string::npos ? text.size() : newline + 1;
        const std::size_t text_end = TextEnd(text, line);
        const std::string content = Trimmed(text, begin, text_end);
        const std::size_t close = content.find(']');
        // Text behind the bracket is ignored. A line with "[" but no "]" is no header and may
        // still count as an entry if it holds an equals sign.
        if (content.starts_with('[') && close != std::string::npos) {
            line.header = true;
            section = content.substr(1, close - 1);
        } else if (!content.starts_with(';')) {
            // The search runs on into later lines, so the check against text_end keeps their
            // equals signs out. The first one splits the line: "a=b=c" has key "a" and value
            // "b=c".
            const std::size_t equals = text.find('=', begin);
            if (equals != std::string::npos && equals < text_end) {
                line.entry = true;
                line.key = Trimmed(text, begin, equals);
                line.value = Trimmed(text, equals + 1, text_end);
            }
        }
        // A header carries its own name here, and lines before the first header carry an empty
        // one.
        line.section = section;
        lines.push_back(line);
        begin = line.end;
    }
    return lines;
}

std::vector<IniLine> SectionEntries(const std::string& text, const std::string& section) {
    std::vector<IniLine> entries;
    for (const IniLine& line : SplitIniLines(text))
        if (line.entry && SameName(line.section, section)) entries.push_back(line);
    return entries;
}

std::string SetIniEntry(const std::string& text, const std::string& section, const std::string& key,
                        const std::string& value) {
    const std::vector<IniLine> lines = SplitIniLines(text);
    const IniLine* last_of_section = nullptr;  // its last entry, or its header
    for (const IniLine& line : lines) {
        if (!SameName(line.section, section)) continue;
        if (line.entry && SameName(line.key, key)) {
            // Only the part behind the equals sign up to the line break changes: setting "new"
            // turns "Key = old" into "Key =new", with the line break kept.
            const std::size_t equals = text.find('=', line.begin);
            return text.substr(0, equals + 1) + value + text.substr(TextEnd(text, line));
        }
        // An entry always moves the mark, a header only when nothing is marked yet. A new entry
        // thus lands below the section's last entry, ahead of blank lines or comments that follow
        // it.
        if (line.entry || (line.header && !last_of_section)) last_of_section = &line;
    }
    const std::string new_line = key + "=" + value + "\r\n";
    if (last_of_section) {
        std::string head = text.substr(0, last_of_section->end);
        if (!head.ends_with('\n')) head += "\r\n";
        return head + new_line + text.substr(last_of_section->end);
    }
    std::string out = text;
    if (!out.empty() && !out.ends_with('\n')) out += "\r\n";
    return out + "[" + section + "]\r\n" + new_line;
}

std::string RemoveIniLines(const std::string& text, const std::vector<IniLine>& lines) {
    std::vector<IniLine> sorted = lines;
    std::sort(sorted.begin(), sorted.end(),
              [](const IniLine& a, const IniLine& b) { return a.begin < b.begin; });
    std::string out;
    std::size_t at = 0;
    for (const IniLine& line : sorted) {
        // A line given twice is cut once: after cutting 10 to 20, at is 20 and the second begin of
        // 10 lies before it.
        if (line.begin < at || line.end > text.size()) continue;
        out.append(text, at, line.begin - at);
        at = line.end;
    }
    out.append(text, at, std::string::npos);
    return out;
}

}  // namespace simpc
