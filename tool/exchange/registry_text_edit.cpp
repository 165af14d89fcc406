// REGEDIT4 text edited line by line.
#include "tool/exchange/registry_text_edit.h"

#include <cctype>
#include <optional>

#include "tool/exchange/exchange_text.h"

namespace vidsyn_tool {

namespace {

// Edits a REGEDIT4 text as a list of lines, without parsing the values it does not touch.
// EditRegistryText first drops the unwanted keys, then lets SetValue change or insert one line per
// value, and joins the lines again. HeaderKey and ValueName bring paths and names to upper case,
// so comparisons ignore case while the written lines keep the caller's spelling. Callers give
// paths without this root; it is taken off when headers are read and put back when a new one is
// written.
constexpr char kRoot[] = "HKEY_LOCAL_MACHINE\\";

// The text MONITOR\0000 is written as MONITOR\\0000. ValueName undoes the same escapes when it
// reads a name.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

// The key path of a header line "[HKEY_LOCAL_MACHINE\path]", in upper case.
std::optional<std::string> HeaderKey(const std::string& line) {
    const std::string t = TrimmedText(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return std::nullopt;
    std::string path = UpperText(t.substr(1, t.size() - 2));
    // A path under another root keeps its root, so it cannot equal a path below
    // HKEY_LOCAL_MACHINE. The 1 taken off is for the NUL that sizeof counts.
    if (path.rfind(kRoot, 0) == 0) path.erase(0, sizeof kRoot - 1);
    while (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

// The name of a value line ("Name"=... gives NAME, @=... gives ""), in upper case.
std::optional<std::string> ValueName(const std::string& line) {
    const std::string t = TrimmedText(line);
    if (t.rfind("@=", 0) == 0) return std::string();
    if (t.empty() || t[0] != '"') return std::nullopt;
    std::string name;
    for (std::size_t i = 1; i < t.size(); ++i) {
        // A backslash makes the next character part of the name, so an escaped quote does not end
        // it.
        if (t[i] == '\\' && i + 1 < t.size()) {
            name += t[++i];
        } else if (t[i] == '"') {
            return UpperText(name);
        } else {
            name += t[i];
        }
    }
    return std::nullopt;
}

// True only for keys strictly below the prefix. For a prefix ending in \MODES, the key
// \MODES\1280,1024 is below it, while \MODES itself and \MODESX are not. Both arguments must
// already be in upper case.
bool Below(const std::string& key, const std::string& upper_prefix) {
    return key.size() > upper_prefix.size() && key.rfind(upper_prefix, 0) == 0 &&
           key[upper_prefix.size()] == '\\';
}

// The lines without the keys below the prefixes (a key's lines run up to the next header).
std::vector<std::string> WithoutKeys(const std::vector<std::string>& lines,
                                     const std::vector<std::string>& remove_below) {
    std::vector<std::string> kept;
    bool dropping = false;
    for (const std::string& line : lines) {
        if (const auto key = HeaderKey(line)) {
            // Each header decides anew, so dropping ends at the first key that is not below a
            // prefix. Lines ahead of the first header are kept.
            dropping = false;
            for (const std::string& prefix : remove_below)
                dropping = dropping || Below(*key, UpperText(prefix));
        }
        if (!dropping) kept.push_back(line);
    }
    return kept;
}

void SetValue(std::vector<std::string>& lines, const RegistryTextValue& v) {
    const std::string key = UpperText(v.key), name = UpperText(v.name);
    const std::string line = RegistryValueLine(v.name, v.text);
    bool in_key = false;
    // Where a new line would go: the key's header at first, then its latest value line. Blank
    // lines and comments do not move it, so the blank line before the next key stays in its place.
    // It is unset only when the key was not found.
    std::optional<std::size_t> last_in_key;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (const auto header = HeaderKey(lines[i])) {
            if (in_key) break;  // only the key's first block is looked at
            in_key = *header == key;
            if (in_key) last_in_key = i;
            continue;
        }
        if (!in_key) continue;
        const auto value = ValueName(lines[i]);
        if (!value) continue;
        if (*value == name) {
            lines[i] = line;
            return;
        }
        last_in_key = i;
    }
    if (last_in_key) {
        lines.insert(lines.begin() + static_cast<long>(*last_in_key) + 1, line);
        return;
    }
    // Puts one blank line before the new key unless the text already ends with one.
    if (!lines.empty() && !TrimmedText(lines.back()).empty()) lines.push_back("");
    lines.push_back(std::string("[") + kRoot + v.key + "]");
    lines.push_back(line);
}

}  // namespace

std::string RegistryValueLine(const std::string& name, const std::string& text) {
    return "\"" + Escaped(name) + "\"=\"" + Escaped(text) + "\"";
}

std::string EditRegistryText(const std::string& file, const std::vector<std::string>& remove_below,
                             const std::vector<RegistryTextValue>& values) {
    const bool crlf = file.find("\r\n") != std::string::npos;
    // Removal must come before setting: the import sets Mode1 in a key below the Modes key that it
    // clears, and the other order would delete the value just written.
    std::vector<std::string> lines = WithoutKeys(TextLines(file), remove_below);
    if (lines.empty()) lines.push_back("REGEDIT4");
    for (const RegistryTextValue& v : values) SetValue(lines, v);
    std::string text;
    for (const std::string& line : lines) text += line + (crlf ? "\r\n" : "\n");
    return text;
}

}  // namespace vidsyn_tool
