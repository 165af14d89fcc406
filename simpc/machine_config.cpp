// The keys of machine.ini: a table that checks and stores each value.
#include "simpc/machine_config.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "simpc/dos_path.h"

namespace simpc {
namespace {

// Turns the text of single settings into typed fields of a MachineConfig. SetMachineKey lowers the
// section and key names, sends [devnodes] lines to StoreDevnode and looks the others up in the
// table from Rules, whose setters call the parsing helpers. A setter writes its field only after
// the value has passed its checks, so a refused value leaves the earlier setting or default in
// place. Problems come back as text for the caller to report.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// An empty result means the word is not known, which callers must keep apart from a plain no.
std::optional<bool> ParseYesNo(std::string_view value) {
    const std::string v = Lower(value);
    if (v == "yes" || v == "true" || v == "on" || v == "1") return true;
    if (v == "no" || v == "false" || v == "off" || v == "0") return false;
    return std::nullopt;
}

// A decimal or "0x" hexadecimal number no greater than max.
std::optional<std::uint32_t> ParseUnsigned(std::string_view value, std::uint32_t max) {
    // A leading zero alone does not change the base: "010" is ten. A bare "0x" is too short for
    // the prefix test, so it is read as decimal, stops at the "x" and is refused.
    int base = 10;
    if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
        base = 16;
        value.remove_prefix(2);
    }
    // 64 bits wide, so that 0x100000000 is read in full and then fails the test against max
    // instead of wrapping to 0. Still longer numbers make from_chars report an error.
    std::uint64_t number = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number, base);
    // The end must be reached, or "12abc" would pass as 12. Signs and blanks fail as well, because
    // from_chars takes neither for an unsigned number.
    if (ec != std::errc() || end != value.data() + value.size() || number > max)
        return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

// "3.95" -> 3, 95; "3.1" -> 3, 10 (the minor version is two decimal digits).
bool ParseVersion(std::string_view value, MachineConfig& config) {
    const auto dot = value.find('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    auto major = ParseUnsigned(value.substr(0, dot), 255);
    std::string minor_text(value.substr(dot + 1));
    // One or two digits are certain after this test, so the stoi below can neither throw nor
    // exceed 99. "3.1.1" fails here, its minor text being "1.1".
    if (!major || minor_text.empty() || minor_text.size() > 2 ||
        !std::all_of(minor_text.begin(), minor_text.end(), ::isdigit))
        return false;
    // Pads on the right, so "3.1" equals "3.10", while "3.01" keeps a minor version of 1.
    if (minor_text.size() == 1) minor_text += '0';
    config.windows_major = static_cast<std::uint8_t>(*major);
    config.windows_minor = static_cast<std::uint8_t>(std::stoi(minor_text));
    return true;
}

// An absolute DOS path of a folder ("C:\WINDOWS").
bool IsAbsoluteDosFolder(std::string_view value) {
    // The length test comes first because it guards the indexing; it also refuses a bare root such
    // as "C:\", which has three characters.
    if (value.size() < 4 || value[1] != ':' || value[2] != '\\') return false;
    return ParseDosPath(value, DosPath{}).has_value();
}

using KeySetter = std::function<bool(MachineConfig&, std::string_view)>;

// What each key accepts, for the error message, and how it is stored.
struct KeyRule {
    // Section and key must be written in lower case here: SetMachineKey compares them with lowered
    // names, so a capital letter would never match.
    const char* section;
    const char* key;
    const char* expected;
    KeySetter set;
};

// The returned setter holds a pointer to the member, not to a config, so one table serves every
// MachineConfig. max must fit Field, or the cast would cut off high bits unnoticed.
template <typename Field>
KeySetter Number(Field MachineConfig::*field, std::uint32_t max) {
    return [field, max](MachineConfig& c, std::string_view v) {
        auto n = ParseUnsigned(v, max);
        if (n) c.*field = static_cast<Field>(*n);
        return n.has_value();
    };
}

KeySetter YesNo(bool MachineConfig::*field) {
    return [field](MachineConfig& c, std::string_view v) {
        auto b = ParseYesNo(v);
        if (b) c.*field = *b;
        return b.has_value();
    };
}

// Built at the first call and shared from then on. A new section also has to be added to
// IsMachineSection, or its misspelt keys would go unreported.
const std::vector<KeyRule>& Rules() {
    static const std::vector<KeyRule> rules = {
        {"windows", "version", "a version such as 3.95 or 3.10",
         [](MachineConfig& c, std::string_view v) { return ParseVersion(v, c); }},
        {"windows", "directory", "an absolute DOS path such as C:\\WINDOWS",
         [](MachineConfig& c, std::string_view v) {
             if (!IsAbsoluteDosFolder(v)) return false;
             c.windows_directory = v;
             return true;
         }},
        {"card", "detect", "yes or no", YesNo(&MachineConfig::card_detect)},
        {"card", "id", "a number from 0 to 0xFFFF", Number(&MachineConfig::card_id, 0xFFFF)},
        {"card", "text", "a text of at most 81 characters",
         [](MachineConfig& c, std::string_view v) {
             if (v.size() > kMaxCardText) return false;
             c.card_text = v;
             return true;
         }},
        {"card", "memory", "a size in MiB from 1 to 64",
         [](MachineConfig& c, std::string_view v) {
             auto n = ParseUnsigned(v, 64);
             // ParseUnsigned has only an upper limit, so zero is refused separately.
             if (!n || *n == 0) return false;
             c.card_memory_mib = *n;
             return true;
         }},
        {"card", "selector", "a selector from 1 to 0xFFFF",
         [](MachineConfig& c, std::string_view v) {
             auto n = ParseUnsigned(v, 0xFFFF);
             if (!n || *n == 0) return false;
             c.mmio_selector = static_cast<std::uint16_t>(*n);
             return true;
         }},
        {"card", "retrace", "yes or no", YesNo(&MachineConfig::card_retrace)},
        {"bios", "signature", "yes or no", YesNo(&MachineConfig::bios_signature)},
        {"display", "device", "yes or no", YesNo(&MachineConfig::display_device)},
        {"display", "flags", "a number from 0 to 0xFFFF",
         Number(&MachineConfig::display_flags, 0xFFFF)},
        {"display", "adapter", "a devnode number",
         Number(&MachineConfig::adapter_devnode, 0xFFFFFFFFu)},
        {"display", "monitor", "a devnode number",
         Number(&MachineConfig::monitor_devnode, 0xFFFFFFFFu)},
        {"user", "postmessage", "yes or no", YesNo(&MachineConfig::user_postmessage)},
    };
    return rules;
}

// Stores a [devnodes] line; returns what is wrong with it, or an empty text.
std::string StoreDevnode(MachineConfig& config, std::string_view name, std::string_view value) {
    // The number is the map key, not its spelling: "16" and "0x10" name the same devnode, and the
    // later line replaces the earlier.
    auto devnode = ParseUnsigned(name, 0xFFFFFFFFu);
    if (!devnode) return "devnode '" + std::string(name) + "' is not a number";
    if (value.empty() || value.size() > 193)
        return "device identifier of devnode " + std::string(name) + " must be 1 to 193 characters";
    config.devnodes[*devnode] = value;
    return {};
}

}  // namespace

// The low word has the minor version in its high byte and the major in its low byte, the reverse
// of the DOS word. Version 3.95 gives 0x07005F03 and 3.10 gives 0x06160A03.
std::uint32_t MachineConfig::VersionCode() const {
    const bool win95 = windows_major > 3 || (windows_major == 3 && windows_minor >= 95);
    const std::uint32_t dos = win95 ? 0x0700 : 0x0616;  // 7.00 or 6.22, major in the high byte
    return (dos << 16) | (static_cast<std::uint32_t>(windows_minor) << 8) | windows_major;
}

bool IsMachineSection(std::string_view name) {
    const std::string lower = Lower(name);
    for (const char* known : {"windows", "card", "bios", "display", "devnodes", "user"})
        if (lower == known) return true;
    return false;
}

std::string MachineKeyIdentity(std::string_view section, std::string_view key) {
    // The line break keeps the two names apart, so that section "ab" with key "c" differs from "a"
    // with "bc". "[Card] ID" and "[card] id" both give "card", a line break and "id".
    return Lower(section) + "\n" + Lower(key);
}

std::string SetMachineKey(MachineConfig& config, std::string_view section_text,
                          std::string_view name_text, std::string_view value_text) {
    const std::string section = Lower(section_text);
    const std::string name = Lower(name_text);
    if (section == "devnodes") return StoreDevnode(config, name_text, value_text);
    for (const KeyRule& rule : Rules()) {
        if (section != rule.section || name != rule.key) continue;
        if (rule.set(config, value_text)) return {};
        return std::string(rule.key) + "=" + std::string(value_text) + ": expected " +
               rule.expected;
    }
    if (section.empty()) return "key '" + std::string(name_text) + "' comes before any [section]";
    if (IsMachineSection(section)) {  // an unknown section is reported at its header
        // The section's keys, so that a slip (idd for id) is seen at once.
        std::string keys;
        for (const KeyRule& rule : Rules())
            if (section == rule.section) keys += (keys.empty() ? "" : ", ") + std::string(rule.key);
        return "unknown key '" + std::string(name_text) + "' in [" + std::string(section_text) +
               "]" + (keys.empty() ? "" : " (its keys: " + keys + ")");
    }
    return {};
}

}  // namespace simpc
