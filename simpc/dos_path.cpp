// Parsing DOS paths and mapping them onto the host folders of the simulated drives.
#include "simpc/dos_path.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace simpc {
namespace fs = std::filesystem;

namespace {

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool IsForbiddenChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || std::string_view("<>\"/|?*:").find(c) != std::string_view::npos;
}

// DOS reaches a device, not a file, through these names whatever the extension.
bool IsDeviceName(std::string_view name) {
    std::string base = Upper(name.substr(0, name.find('.')));
    while (!base.empty() && (base.back() == ' ' || base.back() == '.')) base.pop_back();
    static const char* const kDevices[] = {"CON", "NUL", "AUX", "PRN", "CLOCK$"};
    for (const char* device : kDevices)
        if (base == device) return true;
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
           base[3] >= '1' && base[3] <= '9';
}

// Applies the names of text (separated by backslashes) to names; false on a bad name.
bool ApplyNames(std::string_view text, std::vector<std::string>& names) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\\', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view name = text.substr(start, end - start);
        if (name.empty()) return false;
        if (name == "..") {
            if (names.empty()) return false;  // would climb above the drive root
            names.pop_back();
        } else if (name != ".") {
            if (std::any_of(name.begin(), name.end(), IsForbiddenChar) || IsDeviceName(name))
                return false;
            names.emplace_back(name);
        }
        start = end + 1;
    }
    return true;
}

// The entry of folder whose name equals name without regard to case, if any.
std::optional<fs::path> FindEntry(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    if (fs::symlink_status(folder / name, ec).type() != fs::file_type::not_found && !ec)
        return folder / name;  // the exact spelling wins
    std::vector<std::string> matches;
    const std::string wanted = Upper(name);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string candidate = it->path().filename().string();
        if (Upper(candidate) == wanted) matches.push_back(candidate);
    }
    if (matches.empty()) return std::nullopt;
    std::sort(matches.begin(), matches.end());
    return folder / matches.front();
}

bool IsRealFolder(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::directory;
}

}  // namespace

std::string DosPath::Text() const {
    std::string text{drive, ':', '\\'};
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += '\\';
        text += names[i];
    }
    return text;
}

std::string DosPath::Key() const {
    return Upper(Text());
}

std::optional<DosPath> ParseDosPath(std::string_view path, const DosPath& current, bool folder) {
    if (path.empty() || path.size() > kMaxDosPath) return std::nullopt;
    DosPath result = current;
    if (path.size() >= 2 && path[1] == ':') {
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
        if (letter < 'A' || letter > 'Z') return std::nullopt;
        if (letter != current.drive) result.names.clear();
        result.drive = letter;
        path.remove_prefix(2);
    }
    if (path.starts_with("\\\\")) return std::nullopt;  // a network path
    if (path.starts_with('\\')) {
        result.names.clear();
        path.remove_prefix(1);
    }
    if (path.empty()) {  // a drive or its root is no file
        if (folder) return result;
        return std::nullopt;
    }
    if (!ApplyNames(path, result.names)) return std::nullopt;
    if (result.names.empty() && !folder) return std::nullopt;
    return result;
}

std::optional<fs::path> MapDosPath(const fs::path& machine_root, const DosPath& path,
                                   bool may_be_missing) {
    auto folder = FindEntry(machine_root, std::string(1, path.drive));
    if (!folder || !IsRealFolder(*folder)) return std::nullopt;
    for (std::size_t i = 0; i < path.names.size(); ++i) {
        const bool last = i + 1 == path.names.size();
        auto entry = FindEntry(*folder, path.names[i]);
        if (!entry) {
            if (last && may_be_missing) return *folder / path.names[i];
            return std::nullopt;
        }
        std::error_code ec;
        if (fs::symlink_status(*entry, ec).type() == fs::file_type::symlink) return std::nullopt;
        if (!last && !IsRealFolder(*entry)) return std::nullopt;
        folder = entry;
    }
    return folder;
}

}  // namespace simpc
