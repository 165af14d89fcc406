// The in-memory registry, its REGEDIT4 reader and writer, and the KERNEL registry functions.
#include "simpc/registry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "simpc/host_names.h"

namespace simpc {
using namespace vidsyn;

namespace {

// Keeps registry keys in a map under their upper-case paths and reaches them by path, for loading
// and dumping, or by handle, for the KERNEL functions. Parse feeds trimmed lines to a RegParser,
// which remembers the last good header so that value lines know their key. An open handle holds a
// path and not a pointer, so KeyOf looks the key up again at each use. Open and Query write to
// shared scratch strings, even though Query is const, so calls on one Registry must not overlap
// between threads.
constexpr std::int32_t ERROR_INVALID_PARAMETER = 87;
constexpr const char* kRoot = "HKEY_LOCAL_MACHINE";

// text in upper case, into a string whose room is kept for the next call.
const std::string& UpperInto(std::string& into, std::string_view text) {
    into.assign(text);
    // toupper needs an unsigned char value, so bytes from 0x80 up must not reach it as negative
    // chars.
    for (char& c : into) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return into;
}

std::string Upper(std::string_view text) {
    std::string upper;
    UpperInto(upper, text);
    return upper;
}

// Escapes just the two characters that ReadQuoted needs escaped: a\b becomes "a\\b".
std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string HexBytes(const std::string& data) {
    static const char* const kHex = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < data.size(); ++i) {
        // Unsigned, so that both halves index kHex within 0 to 15: byte 0xFF gives ff, not a
        // negative index.
        const auto b = static_cast<unsigned char>(data[i]);
        if (i) out += ',';
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

// Reads a quoted text at text[pos]; pos moves past the closing quote.
bool ReadQuoted(const std::string& text, std::size_t& pos, std::string& out) {
    if (pos >= text.size() || text[pos] != '"') return false;
    for (++pos; pos < text.size(); ++pos) {
        if (text[pos] == '"') {
            ++pos;
            return true;
        }
        // The character after a backslash is taken as it stands, so \" does not end the text and
        // \n gives a plain n.
        if (text[pos] == '\\' && pos + 1 < text.size()) ++pos;
        out += text[pos];
    }
    return false;
}

// The state of one Parse run. A refused line adds an error and changes no key or value, so the
// lines around it still load.
struct RegParser {
    Registry registry;
    LoadErrors& errors;
    const std::string& label;
    std::optional<std::string> key;  // the key the value lines belong to

    void Error(int line, const std::string& message) { errors.push_back({label, line, message}); }

    void Header(int line, const std::string& text) {
        // Cleared first, so that values under a refused header are reported by ValueLine instead
        // of landing in the previous key.
        key.reset();
        // Also stops a lone [ here, before size() - 2 below could wrap around.
        if (text.back() != ']') return Error(line, "a key header must end with ]");
        const std::string inner = text.substr(1, text.size() - 2);
        if (inner.starts_with("-")) return Error(line, "removing keys is not supported");
        const std::size_t root_length = std::strlen(kRoot);
        // The root matches in any case, but must be followed by a backslash or nothing, so a
        // longer name that merely begins with it is refused.
        if (Upper(inner.substr(0, root_length)) != kRoot ||
            (inner.size() > root_length && inner[root_length] != '\\'))
            return Error(line, "only HKEY_LOCAL_MACHINE keys exist on this machine");
        // The rest still has its leading backslash, which NormaliseKeyPath strips: \ENUM\X becomes
        // ENUM\X, and the bare root becomes an empty path.
        auto path = NormaliseKeyPath(inner.substr(root_length));
        if (!path) return Error(line, "a key name is empty");
        registry.AddKey(*path);
        key = *path;
    }

    void ValueLine(int line, const std::string& text) {
        if (!key) return Error(line, "a value comes before any [HKEY_LOCAL_MACHINE\\...] key");
        std::size_t pos = 0;
        std::string name;
        // @ leaves name empty, which is how the default value is stored.
        if (text[0] == '@') {
            pos = 1;
        } else if (!ReadQuoted(text, pos, name)) {
            return Error(line, "expected \"Name\"=\"text\"");
        }
        if (pos >= text.size() || text[pos] != '=')
            return Error(line, "expected = after the value name");
        ++pos;
        std::string data;
        if (pos < text.size() && text[pos] != '"')
            return Error(line, "only text values (\"...\") are supported");
        if (!ReadQuoted(text, pos, data)) return Error(line, "the text has no closing quote");
        if (pos != text.size()) return Error(line, "unexpected text after the value");
        // If the name is already in the key, the later text wins.
        registry.SetValue(*key, RegistryValue{name, REG_SZ, data});
    }
};

}  // namespace

namespace {

// The key path within path: without the backslashes at either end; nullopt when an empty name
// is left inside it. A view into path, so that opening a key need not copy its name.
std::optional<std::string_view> KeyPathWithin(std::string_view path) {
    while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
    while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    // Checked after trimming, so repeated backslashes at the ends pass while an empty name in the
    // middle is refused.
    if (path.find("\\\\") != std::string_view::npos) return std::nullopt;
    return path;
}

}  // namespace

std::optional<std::string> NormaliseKeyPath(const std::string& path) {
    const auto within = KeyPathWithin(path);
    if (!within) return std::nullopt;
    return std::string(*within);
}

Registry Registry::Parse(const std::string& text, const std::string& file_label,
                         LoadErrors& errors) {
    RegParser parser{Registry{}, errors, file_label, std::nullopt};
    const std::size_t before = errors.size();
    std::size_t pos = 0;
    int line_number = 0;
    bool signed_file = false;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // The last line may lack a newline.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        ++line_number;
        if (line_number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
        // This also drops the carriage return of a CRLF line end.
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.pop_back();
        std::size_t lead = 0;
        while (lead < line.size() && (line[lead] == ' ' || line[lead] == '\t')) ++lead;
        line.erase(0, lead);
        // Blank lines may come before REGEDIT4, but a comment there is refused like other text.
        if (!signed_file) {
            if (line.empty()) continue;
            if (line != "REGEDIT4") {
                parser.Error(line_number, "the file must start with REGEDIT4");
                return parser.registry;
            }
            signed_file = true;
            continue;
        }
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[')
            parser.Header(line_number, line);
        else
            parser.ValueLine(line_number, line);
    }
    // Reached with no signature only when the text is empty or blank.
    if (!signed_file) parser.Error(1, "the file must start with REGEDIT4");
    LimitErrors(errors, before, file_label);
    return parser.registry;
}

// Adds the key and its parents: ENUM\MONITOR\X adds ENUM, then ENUM\MONITOR, then the whole path.
// The path must already be normalised, since a trailing backslash would become part of a key's
// name.
void Registry::AddKey(const std::string& path) {
    std::size_t cut = 0;
    while (cut != std::string::npos) {
        cut = path.find('\\', cut + 1);
        const std::string prefix = path.substr(0, cut);
        // try_emplace leaves an existing key alone, with its values and first spelling.
        keys_.try_emplace(Upper(prefix), Key{prefix, {}});
        if (prefix.empty()) break;
    }
    keys_.try_emplace("", Key{"", {}});
}

bool Registry::HasKey(const std::string& path) const {
    return keys_.count(Upper(path)) > 0;
}

void Registry::SetValue(const std::string& path, RegistryValue value) {
    AddKey(path);
    auto& values = keys_[Upper(path)].values;
    auto it = values.find(Upper(value.name));
    // Both spellings have the same upper-case form, so the map index below does not change.
    if (it != values.end()) value.name = it->second.name;  // keep the first spelling
    // std::move is only a cast here; the name is read for the index before the assignment empties
    // value.
    values[Upper(value.name)] = std::move(value);
}

// A missing key and a missing value both give nullopt.
std::optional<RegistryValue> Registry::GetValue(const std::string& path,
                                                const std::string& name) const {
    auto key = keys_.find(Upper(path));
    if (key == keys_.end()) return std::nullopt;
    auto value = key->second.values.find(Upper(name));
    if (value == key->second.values.end()) return std::nullopt;
    return value->second;
}

std::vector<RegistryValue> Registry::Values(const std::string& path) const {
    std::vector<RegistryValue> values;
    auto key = keys_.find(Upper(path));
    if (key == keys_.end()) return values;
    for (const auto& [upper, value] : key->second.values) values.push_back(value);
    return values;
}

std::vector<std::string> Registry::KeyPaths() const {
    std::vector<std::string> paths;
    for (const auto& [upper, key] : keys_) paths.push_back(key.path);
    return paths;
}

std::string Registry::Dump() const {
    std::string out = "REGEDIT4\n";
    for (const auto& [upper, key] : keys_) {
        // A parent skipped here comes back through AddKey when the text is parsed; a key with
        // neither values nor such children does not.
        if (key.values.empty()) continue;
        out += "\n[" + std::string(kRoot) + (key.path.empty() ? "" : "\\" + key.path) + "]\n";
        for (const auto& [upper_name, value] : key.values) {
            out += value.name.empty() ? "@" : Quote(value.name);
            // Other types are written as bytes: type 3 holding 01 02 gives =hex(3):01,02.
            out += value.type == REG_SZ
                       ? std::string("=") + Quote(value.data)
                       : "=hex(" + std::to_string(value.type) + "):" + HexBytes(value.data);
            out += "\n";
        }
    }
    return out;
}

bool Registry::Save(const std::filesystem::path& file) const {
    // The file is either its old text or the whole new one: the text goes to a new file
    // beside it, flushed, renamed over it, and the folder flushed.
    FailWritesPastFileSizeLimit();
    const std::string text = Dump();
    const std::filesystem::path fresh = file.string() + ".new";
    const int fd =
        ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool done = true;
    for (std::size_t at = 0; done && at < text.size();) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        done = n > 0;
        at += done ? static_cast<std::size_t>(n) : 0;
    }
    done = done && FlushToDisk(fd) == 0;
    done = ::close(fd) == 0 && done;
    done = done && ::rename(fresh.c_str(), file.c_str()) == 0;
    if (!done) {
        ::unlink(fresh.c_str());
        return false;
    }
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    return FlushFolder(folder.c_str());
}

int Registry::open_key_count() const {
    int count = 0;
    for (const OpenKey& open : open_) count += open.handle != 0;
    return count;
}

const Registry::Key* Registry::KeyOf(HKEY key) const {
    if (key == HKEY_LOCAL_MACHINE) {
        auto root = keys_.find(std::string());
        return root == keys_.end() ? nullptr : &root->second;
    }
    // Closed slots hold handle 0, so 0 would otherwise match one of them.
    if (key == 0) return nullptr;
    for (const OpenKey& open : open_) {
        if (open.handle != key) continue;
        auto it = keys_.find(open.upper);
        return it == keys_.end() ? nullptr : &it->second;
    }
    return nullptr;
}

std::optional<std::string> Registry::PathOf(HKEY key) const {
    // Answered without KeyOf, so Set can write to the root even before it has an entry in keys_.
    if (key == HKEY_LOCAL_MACHINE) return std::string();
    const Key* found = KeyOf(key);
    if (!found) return std::nullopt;
    return found->path;
}

std::int32_t Registry::Open(HKEY root, const char* subkey, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    const Key* base = KeyOf(root);
    // A null base is allowed for HKEY_LOCAL_MACHINE alone, whose entry may not exist yet.
    if (!base && root != HKEY_LOCAL_MACHINE) return ERROR_BADKEY;
    const auto within = KeyPathWithin(subkey ? subkey : "");
    if (!within) return ERROR_BADKEY;
    const std::string_view sub = *within;
    const std::string_view base_path = base ? std::string_view(base->path) : std::string_view();
    std::string& path = path_scratch_;
    path.assign(base_path);
    // The separator is added only between two non-empty parts: ENUM and MONITOR give ENUM\MONITOR,
    // while the root and ENUM give ENUM.
    if (!base_path.empty() && !sub.empty()) path += '\\';
    path.append(sub);
    const std::string& upper = UpperInto(upper_scratch_, path);
    // Opening does not create a missing key.
    if (!path.empty() && !keys_.count(upper)) return ERROR_BADKEY;
    // Gives the root an entry, so that KeyOf finds it when the new handle is used.
    if (path.empty()) keys_.try_emplace(std::string(), Key{std::string(), {}});
    OpenKey* slot = nullptr;
    for (OpenKey& open : open_) {
        if (open.handle == 0) {
            slot = &open;
            break;
        }
    }
    if (!slot) slot = &open_.emplace_back();
    // A reused slot gets the next number, so the handle it held before no longer matches.
    slot->handle = next_handle_++;
    slot->upper.assign(upper);
    *result = slot->handle;
    return ERROR_SUCCESS;
}

std::int32_t Registry::Query(HKEY key, const char* name, std::uint32_t* type, std::uint8_t* data,
                             std::uint32_t* size) const {
    const Key* found = KeyOf(key);
    if (!found) return ERROR_BADKEY;
    auto it = found->values.find(UpperInto(upper_scratch_, name ? name : ""));
    // A missing value gives the same code as a bad handle.
    if (it == found->values.end()) return ERROR_BADKEY;
    const RegistryValue& value = it->second;
    if (data && !size) return ERROR_INVALID_PARAMETER;
    const bool text = value.type == REG_SZ;
    // Text counts its NUL: "abc" needs 4 bytes, as do 4 raw bytes.
    const auto needed = static_cast<std::uint32_t>(value.data.size() + (text ? 1 : 0));
    if (type) *type = value.type;
    // Without a buffer the call only reports the type and the size needed.
    if (!data) {
        if (size) *size = needed;
        return ERROR_SUCCESS;
    }
    // A buffer that is too small is left untouched, but the type and the size needed are still
    // reported, so the caller can retry.
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, value.data.data(), value.data.size());
    if (text) data[value.data.size()] = 0;
    *size = needed;
    return ERROR_SUCCESS;
}

std::int32_t Registry::Set(HKEY key, const char* name, std::uint32_t type, const std::uint8_t* data,
                           std::uint32_t size) {
    auto path = PathOf(key);
    if (!path) return ERROR_BADKEY;
    // Null data is accepted with size 0 and stores an empty value.
    if (!data && size > 0) return ERROR_INVALID_PARAMETER;
    std::string bytes;
    if (data) bytes.assign(reinterpret_cast<const char*>(data), size);
    // The bytes ab, NUL, cd are kept as ab; with no NUL, find gives npos and all size bytes stay.
    if (type == REG_SZ) bytes = bytes.substr(0, bytes.find('\0'));
    SetValue(*path, RegistryValue{name ? name : "", type, bytes});
    return ERROR_SUCCESS;
}

std::int32_t Registry::Close(HKEY key) {
    // Without this check 0 would match a slot that is already closed and report success.
    if (key == 0) return ERROR_BADKEY;
    for (OpenKey& open : open_) {
        if (open.handle != key) continue;
        open.handle = 0;  // the slot and its text's room stay for the next open
        return ERROR_SUCCESS;
    }
    return ERROR_BADKEY;
}

}  // namespace simpc
