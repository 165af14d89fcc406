// The simulated GetPrivateProfileString over the machine's drives.
#include "simpc/system_profile.h"

#include <cctype>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "simpc/ini_text.h"
#include "simpc/machine_config.h"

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

void AddOnce(std::vector<std::string>& names, const std::string& name) {
    for (const std::string& known : names)
        if (SameName(known, name)) return;
    names.push_back(name);
}

// What one look-up needs from the file: the value, or the names to list.
struct Lookup {
    const char* section;
    const char* key;
    std::vector<std::string> names;
    std::optional<std::string> value;  // the first line of the key wins

    void See(const IniEntry& entry) {
        if (!section) return AddOnce(names, entry.section);
        if (!SameName(entry.section, section)) return;
        if (!key) return AddOnce(names, entry.name);
        if (!value && SameName(entry.name, key)) value = entry.value;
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
    if (host && ReadWholeFile(*host, text))
        ParseIniText(
            text, [&](const IniEntry& entry) { lookup.See(entry); },
            [](int, const std::string&) {});
    if (!section || !key) return CopyList(lookup.names, buffer, size);
    if (lookup.value) return CopyText(*lookup.value, buffer, size);
    return CopyText(default_text ? default_text : "", buffer, size);
}

}  // namespace simpc
