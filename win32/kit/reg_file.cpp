// The REGEDIT4 reader of SETUP.EXE.
#include "win32/kit/reg_file.h"

#include <cctype>

namespace kit {
namespace {

constexpr char kRoot[] = "HKEY_LOCAL_MACHINE\\";

bool StartsWithNoCase(const std::string& text, const std::string& start) {
    if (text.size() < start.size()) return false;
    for (std::size_t i = 0; i < start.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) !=
            std::toupper(static_cast<unsigned char>(start[i])))
            return false;
    return true;
}

std::string Trimmed(const std::string& line) {
    std::size_t first = 0, last = line.size();
    while (first < last && std::isspace(static_cast<unsigned char>(line[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(line[last - 1]))) --last;
    return line.substr(first, last - first);
}

// A quoted string starting at text[at] (the opening quote); on success at is past the
// closing quote.
bool QuotedString(const std::string& text, std::size_t& at, std::string& out) {
    if (at >= text.size() || text[at] != '"') return false;
    out.clear();
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
            out += text[++i];
        } else if (text[i] == '"') {
            at = i + 1;
            return true;
        } else {
            out += text[i];
        }
    }
    return false;
}

}  // namespace

RegFile ReadRegFile(const std::string& text) {
    RegFile file;
    std::string key;
    bool in_key = false;
    std::size_t number = 0, start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        ++number;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (line.empty() || line[0] == ';' || (number == 1 && line == "REGEDIT4")) continue;
        if (line.front() == '[') {
            in_key = false;
            if (line.back() != ']' || !StartsWithNoCase(line.substr(1), kRoot) ||
                line.size() <= sizeof kRoot + 1) {
                file.errors.push_back(where + "not a key below HKEY_LOCAL_MACHINE");
                continue;
            }
            key = line.substr(sizeof kRoot, line.size() - sizeof kRoot - 1);
            file.keys.push_back(key);
            in_key = true;
            continue;
        }
        if (!in_key) {
            file.errors.push_back(where + "a value outside a key");
            continue;
        }
        RegValue value{key, "", ""};
        std::size_t at = 0;
        if (line[0] == '@') {
            at = 1;
        } else if (!QuotedString(line, at, value.name)) {
            file.errors.push_back(where + "not a \"NAME\"=\"TEXT\" line");
            continue;
        }
        if (at >= line.size() || line[at] != '=' || !QuotedString(line, ++at, value.text) ||
            at != line.size()) {
            file.errors.push_back(where + "only text values (\"NAME\"=\"TEXT\") are set");
            continue;
        }
        file.values.push_back(value);
    }
    return file;
}

}  // namespace kit
