// Parsing DOS paths of the simulated drives.
#include "simpc/dos_path.h"

#include <algorithm>
#include <cstring>

namespace simpc {

namespace {

// Names compare in ASCII, whatever the host's locale.
char UpperChar(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsForbiddenChar(char c) {
    // The unsigned value matters where char is signed: bytes from 0x80 up would be negative there
    // and be refused as control characters.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || std::string_view("<>\"/|?*:").find(c) != std::string_view::npos;
}

// Whether text is upper without regard to case (upper is written in upper case).
bool IsUpper(std::string_view text, std::string_view upper) {
    return text.size() == upper.size() &&
           std::equal(text.begin(), text.end(), upper.begin(),
                      [](char a, char b) { return UpperChar(a) == b; });
}

// DOS reaches a device, not a file, through these names whatever the extension.
bool IsDeviceName(std::string_view name) {
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && (base.back() == ' ' || base.back() == '.')) base.remove_suffix(1);
    for (const char* device : {"CON", "NUL", "AUX", "PRN", "CLOCK$"})
        if (IsUpper(base, device)) return true;
    return base.size() == 4 &&
           (IsUpper(base.substr(0, 3), "COM") || IsUpper(base.substr(0, 3), "LPT")) &&
           base[3] >= '1' && base[3] <= '9';
}

// Adds a name to path, or removes the last one for ".."; false on a bad name or when the
// name would climb above the drive root.
bool ApplyName(std::string_view name, DosPath& path) {
    if (name.empty()) return false;
    if (name == ".") return true;
    if (name == "..") {
        if (path.size == 3) return false;
        const std::size_t cut = path.Text().rfind('\\');
        path.size = cut == 2 ? 3 : cut;
        return true;
    }
    if (std::any_of(name.begin(), name.end(), IsForbiddenChar) || IsDeviceName(name)) return false;
    const std::size_t separator = path.size > 3 ? 1 : 0;
    if (path.size + separator + name.size() > DosPath::kRoom) return false;
    if (separator) path.text[path.size++] = '\\';
    std::memcpy(path.text + path.size, name.data(), name.size());
    path.size += name.size();
    return true;
}

// Applies the names of text (separated by backslashes) to path.
bool ApplyNames(std::string_view text, DosPath& path) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\\', start);
        if (end == std::string_view::npos) end = text.size();
        if (!ApplyName(text.substr(start, end - start), path)) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

std::string_view DosPath::Key(char (&room)[kRoom]) const {
    std::transform(text, text + size, room, UpperChar);
    return {room, size};
}

std::string DosPath::Key() const {
    char room[kRoom];
    return std::string(Key(room));
}

std::optional<DosPath> ParseDosPath(std::string_view path, const DosPath& current, bool folder) {
    if (path.empty() || path.size() > kMaxDosPath) return std::nullopt;
    DosPath result = current;
    if (path.size() >= 2 && path[1] == ':') {
        const char letter = UpperChar(path[0]);
        if (letter < 'A' || letter > 'Z') return std::nullopt;
        if (letter != current.drive()) result.size = 3;
        result.text[0] = letter;
        path.remove_prefix(2);
    }
    if (path.starts_with("\\\\")) return std::nullopt;  // a network path
    if (path.starts_with('\\')) {
        result.size = 3;
        path.remove_prefix(1);
    }
    if (path.empty()) {  // a drive or its root is no file
        if (folder) return result;
        return std::nullopt;
    }
    if (!ApplyNames(path, result)) return std::nullopt;
    if (result.size == 3 && !folder) return std::nullopt;
    return result;
}

}  // namespace simpc
