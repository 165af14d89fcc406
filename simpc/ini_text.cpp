// Feeding inih one counted line at a time.
#include "simpc/ini_text.h"

#include <ini.h>

#include <cstring>
#include <set>
#include <string_view>

namespace simpc {
namespace {

// Parses INI text held in memory by handing it to inih line by line and passing the results on
// through callbacks. ParseIniText gives one Session to inih as both stream and user pointer, so
// ReadLine, which advances the position and line count, and OnEntry, which reads that count, work
// on the same state. Session only points to the caller's text and functions, so it must not
// outlive the call.
struct Session {
    const std::string* text;
    std::size_t pos = 0;
    int line = 0;
    std::set<int> error_lines;
    const std::function<void(const IniEntry&)>* on_entry;
    const std::function<void(int, const std::string&)>* on_error;
    const std::function<void(const std::string&, int)>* on_section;
};

char* ReadLine(char* out, int size, void* stream) {
    auto& s = *static_cast<Session*>(stream);
    const std::string& text = *s.text;
    if (s.pos >= text.size()) return nullptr;
    std::size_t end = text.find('\n', s.pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + s.pos, end - s.pos);
    const char* text_start = line.data();  // the line before its leading blanks are dropped
    s.pos = end + 1;
    ++s.line;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    const std::size_t room = static_cast<std::size_t>(size) - 3;  // '\r', '\n' and NUL
    if (line.size() > room) {
        (*s.on_error)(s.line, "line is longer than " + std::to_string(room) + " characters");
        s.error_lines.insert(s.line);
        line = std::string_view();
    }
    // inih reads a line as a C string, so a NUL would end it there, and "memory=4\0junk"
    // would read as 4: such a line is an error, and none of it is read.
    if (const std::size_t nul = line.find('\0'); nul != std::string_view::npos) {
        std::string_view text = line;
        if (text.ends_with('\r')) text.remove_suffix(1);
        (*s.on_error)(s.line, std::string(text) + ": a NUL byte at column " +
                                  std::to_string(nul + 1 + (line.data() - text_start)) +
                                  " (a line is read to its end, and holds text only)");
        s.error_lines.insert(s.line);
        line = std::string_view();
    }
    if (*s.on_section && line.starts_with('[')) {
        const std::size_t close = line.find(']');
        if (close != std::string_view::npos)
            (*s.on_section)(std::string(line.substr(1, close - 1)), s.line);
    }
    if (!line.empty()) std::memcpy(out, line.data(), line.size());
    out[line.size()] = '\n';
    out[line.size() + 1] = '\0';
    return out;
}

int OnEntry(void* user, const char* section, const char* name, const char* value) {
    auto& s = *static_cast<Session*>(user);
    (*s.on_entry)(IniEntry{section, name, value, s.line});
    // Zero would make inih treat the line as an error.
    return 1;
}

}  // namespace

void ParseIniText(const std::string& text, const std::function<void(const IniEntry&)>& on_entry,
                  const std::function<void(int, const std::string&)>& on_error,
                  const std::function<void(const std::string&, int)>& on_section) {
    Session session{&text, 0, 0, {}, &on_entry, &on_error, &on_section};
    const int first_bad = ini_parse_stream(ReadLine, &session, OnEntry, &session);
    if (first_bad > 0 && !session.error_lines.count(first_bad))
        on_error(first_bad, "expected [section], key=value or a ; comment");
}

}  // namespace simpc
