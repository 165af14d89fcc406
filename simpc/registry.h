// The registry of the simulated Windows: HKEY_LOCAL_MACHINE in memory, loaded from the
// machine folder's registry.reg (REGEDIT4) and printable in the same format.
//
// Key and value names compare without regard to case and keep the spelling they were first
// given. A key exists with all its parents. Text values (REG_SZ) are kept as text: a write
// stores the data up to its first NUL, a read returns the text with its NUL. The library's
// writes change only the memory; the file changes only through Save.
// registry.reg holds "REGEDIT4" on its first line, then [HKEY_LOCAL_MACHINE\...] headers, each
// followed by "Name"="text" or @="text" lines (\\ and \" escaped), blank lines and ; comments.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simpc/load_error.h"
#include "vidsyn/platform/platform.h"

namespace simpc {

struct RegistryValue {
    std::string name;  // "" for the key's default value
    std::uint32_t type = vidsyn::REG_SZ;
    std::string data;  // the text of a REG_SZ value, or the raw bytes of another type
};

class Registry {
  public:
    static Registry Parse(const std::string& text, const std::string& file_label,
                          LoadErrors& errors);

    // Paths are below HKEY_LOCAL_MACHINE: "ENUM\MONITOR\X\0001".
    void AddKey(const std::string& path);
    bool HasKey(const std::string& path) const;
    void SetValue(const std::string& path, RegistryValue value);
    std::optional<RegistryValue> GetValue(const std::string& path, const std::string& name) const;
    // The values of a key in order of their upper-case names; none for a missing key.
    std::vector<RegistryValue> Values(const std::string& path) const;
    // Every key with its spelling, in order of the upper-case paths.
    std::vector<std::string> KeyPaths() const;

    // The whole registry as REGEDIT4 text; keys without values are left out.
    std::string Dump() const;
    // Replaces file by Dump()'s text whole (a new file beside it, flushed and renamed over
    // it, the folder flushed). false when any step fails; the old file is then whole.
    bool Save(const std::filesystem::path& file) const;

    // The KERNEL registry functions (see platform.h for their contracts).
    std::int32_t Open(vidsyn::HKEY root, const char* subkey, vidsyn::HKEY* result);
    std::int32_t Query(vidsyn::HKEY key, const char* name, std::uint32_t* type, std::uint8_t* data,
                       std::uint32_t* size) const;
    std::int32_t Set(vidsyn::HKEY key, const char* name, std::uint32_t type,
                     const std::uint8_t* data, std::uint32_t size);
    std::int32_t Close(vidsyn::HKEY key);
    // The path an open handle stands for ("" for HKEY_LOCAL_MACHINE), or nullopt.
    std::optional<std::string> PathOf(vidsyn::HKEY key) const;
    int open_key_count() const;

  private:
    struct Key {
        std::string path;
        std::map<std::string, RegistryValue> values;  // by upper-case name
    };
    // An open handle and the upper-case path of its key. Closed slots stay in the list with
    // handle 0 and are reused, so that opening, querying and closing keys, as a mode set does
    // a dozen times, allocates nothing once the list and the scratch texts have grown.
    struct OpenKey {
        vidsyn::HKEY handle = 0;
        std::string upper;
    };

    // The key a handle stands for, or null.
    const Key* KeyOf(vidsyn::HKEY key) const;

    std::map<std::string, Key> keys_;  // by upper-case path
    std::vector<OpenKey> open_;
    vidsyn::HKEY next_handle_ = 0x0100;
    mutable std::string path_scratch_, upper_scratch_;
};

// "ENUM\\X" -> "ENUM\X" with the slashes at either end removed; nullopt for an empty name
// inside the path.
std::optional<std::string> NormaliseKeyPath(const std::string& path);

}  // namespace simpc
