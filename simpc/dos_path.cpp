// Parsing DOS paths and mapping them onto the host folders of the simulated drives.
#include "simpc/dos_path.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace simpc {
namespace fs = std::filesystem;

namespace {

// Turns a DOS path into a drive letter and a list of names, then walks those names down the host
// folders to find the real file. ParseDosPath does the first half on text alone, without touching
// the disk; MapDosPath does the second, matching each name against a folder listing. The listings
// come from a FolderListings cache that answers from memory until it is forgotten or full, so
// changes on the host go unseen until then. Upper-casing both sides is what makes names match
// without regard to case.
std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool IsForbiddenChar(char c) {
    // The unsigned value matters where char is signed: bytes from 0x80 up would be negative there
    // and be refused as control characters.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || std::string_view("<>\"/|?*:").find(c) != std::string_view::npos;
}

// DOS reaches a device, not a file, through these names whatever the extension.
bool IsDeviceName(std::string_view name) {
    // Only the part before the first dot decides, less its trailing spaces, so NUL.TXT and "con
    // .A.B" both count as devices.
    std::string base = Upper(name.substr(0, name.find('.')));
    while (!base.empty() && (base.back() == ' ' || base.back() == '.')) base.pop_back();
    static const char* const kDevices[] = {"CON", "NUL", "AUX", "PRN", "CLOCK$"};
    for (const char* device : kDevices)
        if (base == device) return true;
    // The size check lets COM10 and COM through as ordinary names, and the digit range does the
    // same for COM0.
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
           base[3] >= '1' && base[3] <= '9';
}

// Applies the names of text (separated by backslashes) to names; false on a bad name.
bool ApplyNames(std::string_view text, std::vector<std::string>& names) {
    std::size_t start = 0;
    // The comparison includes the size so that a trailing backslash shows up as an empty name: for
    // "A\" start becomes 2, equal to the size, and the empty name is refused. For "A" start also
    // becomes 2, past the size of 1, and the loop ends.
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

// The entry of a listing named name: the exact spelling, else the first in sorted order that
// matches without regard to case.
const FolderEntry* FindEntry(const std::vector<FolderEntry>& listing, const std::string& name) {
    const std::string wanted = Upper(name);
    const FolderEntry* match = nullptr;
    for (const FolderEntry& entry : listing) {
        if (entry.name == name) return &entry;
        if (!match && entry.upper == wanted) match = &entry;
    }
    return match;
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
        // The current drive keeps its directory: with C:\WINDOWS current, C:FILE.INI is
        // C:\WINDOWS\FILE.INI, while D:FILE.INI is D:\FILE.INI.
        if (letter != current.drive) result.names.clear();
        result.drive = letter;
        path.remove_prefix(2);
    }
    // Tested after the drive prefix is gone, so a double backslash behind "C:" is refused as well.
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
    // Names can cancel out: "TAVK\.." from the root leaves none, which is the root itself.
    if (result.names.empty() && !folder) return std::nullopt;
    return result;
}

const std::vector<FolderEntry>& FolderListings::Of(const fs::path& folder) {
    const std::string key = folder.string();
    auto it = listings_.find(key);
    if (it != listings_.end()) return it->second;
    // Clearing ends the life of every reference handed out before, so a listing, or an entry in
    // it, may be used only until the next call of Of. MapDosPath keeps to this by copying each
    // name into folder before it asks for the next listing.
    if (listings_.size() >= kMaxKept) listings_.clear();
    std::vector<FolderEntry>& listing = listings_[key];
    std::error_code ec;
    for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
        std::error_code type_error;
        std::string name = entry->path().filename().string();
        std::string upper = Upper(name);
        listing.push_back(
            {std::move(name), std::move(upper), entry->symlink_status(type_error).type()});
    }
    // The host returns entries in no fixed order; sorting makes the choice in FindEntry between
    // names such as Setup.ini and setup.INI the same each time.
    std::sort(listing.begin(), listing.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return listing;
}

std::optional<fs::path> MapDosPath(const fs::path& machine_root, const DosPath& path,
                                   bool may_be_missing, FolderListings& listings) {
    const FolderEntry* drive = FindEntry(listings.Of(machine_root), std::string(1, path.drive));
    if (!drive || drive->type != fs::file_type::directory) return std::nullopt;
    fs::path folder = machine_root / drive->name;
    for (std::size_t i = 0; i < path.names.size(); ++i) {
        const bool last = i + 1 == path.names.size();
        const FolderEntry* entry = FindEntry(listings.Of(folder), path.names[i]);
        if (!entry) {
            // The folder itself was matched as a directory in an earlier step, so only the last
            // name is absent here.
            if (last && may_be_missing) return folder / path.names[i];
            return std::nullopt;
        }
        // This comes before the test of last, so a link is refused as the final name too, even
        // with may_be_missing.
        if (entry->type == fs::file_type::symlink) return std::nullopt;
        if (!last && entry->type != fs::file_type::directory) return std::nullopt;
        folder /= entry->name;
    }
    return folder;
}

std::optional<fs::path> MapDosPath(const fs::path& machine_root, const DosPath& path,
                                   bool may_be_missing) {
    FolderListings listings;
    return MapDosPath(machine_root, path, may_be_missing, listings);
}

}  // namespace simpc
