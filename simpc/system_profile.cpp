// The simulated GetPrivateProfileString over the machine's drives, read by Windows' rules.
#include "simpc/system_profile.h"

#include <cctype>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "simpc/machine_config.h"
#include "simpc/text_format.h"

namespace simpc {
namespace {

std::int16_t CopyText(std::string_view text, char* buffer, std::int16_t size) {
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<std::int16_t>(n);
}

// Names each followed by a NUL, the list by one more, cut to fit size.
std::int16_t CopyList(const std::vector<std::string>& names, char* buffer, std::int16_t size) {
    std::string list;
    for (const std::string& name : names) list += name + '\0';
    if (list.size() + 1 <= static_cast<std::size_t>(size)) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        return static_cast<std::int16_t>(list.empty() ? 0 : list.size());
    }
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, list.data(), static_cast<std::size_t>(size - 2));
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return static_cast<std::int16_t>(size - 2);
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A value between a pair of the same quote characters loses them; a single quote stays.
std::string_view WithoutQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Windows' own reading of an INI file: a line starting with "[" names a section (blanks
// around the name left out), one starting with ";" is a comment, any other line with "=" is a
// key with its value (blanks around both left out, nothing after the value taken for a
// comment). Only the first section of a name is searched; the lists keep every header, and
// every key line of that section, in file order.
struct Lookup {
    const char* section;
    const char* key;
    std::vector<std::string> names;
    std::optional<std::string> value;  // the first line of the key wins
    bool in_section = false;
    bool section_seen = false;

    void See(std::string_view line) {
        line = TrimBlanks(line);
        if (line.empty() || line.front() == ';') return;
        if (line.front() == '[') {
            std::string_view name = line.substr(1, line.find(']') - 1);
            name = TrimBlanks(name);
            if (!section) names.emplace_back(name);
            in_section = section && !section_seen && SameName(name, section);
            section_seen = section_seen || in_section;
            return;
        }
        const std::size_t equals = line.find('=');
        if (!in_section || equals == std::string_view::npos) return;
        const std::string_view name = TrimBlanks(line.substr(0, equals));
        if (!key) {
            names.emplace_back(name);
        } else if (!value && SameName(name, key)) {
            value = std::string(WithoutQuotes(TrimBlanks(line.substr(equals + 1))));
        }
    }

    void Read(const std::string& text) {
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            See(std::string_view(text).substr(start, end - start));
            start = end + 1;
        }
    }
};

}  // namespace

std::int16_t GetSystemProfileString(DosDrives& drives, const std::string& windows_directory,
                                    const char* section, const char* key, const char* default_text,
                                    char* buffer, std::int16_t size, const char* file) {
    if (size <= 0 || !buffer) return 0;
    std::string path = file ? file : "";
    if (!drives.host_mode() && path.find_first_of("\\:") == std::string::npos)
        path = windows_directory + "\\" + path;
    Lookup lookup{section, key, {}, std::nullopt};
    std::string text;
    auto host = drives.HostPath(path.c_str(), false);
    if (host && ReadWholeFile(*host, text)) lookup.Read(text);
    if (!section || !key) return CopyList(lookup.names, buffer, size);
    if (lookup.value) return CopyText(*lookup.value, buffer, size);
    // Windows leaves trailing blanks of the default out as well.
    std::string_view fallback = default_text ? default_text : "";
    while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
    return CopyText(fallback, buffer, size);
}

}  // namespace simpc
