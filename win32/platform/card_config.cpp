// MACHINE.INI read through GetPrivateProfileSection, each line stored by machine.ini's rules.
#include "win32/platform/card_config.h"

#include <string>
#include <string_view>

#include "simpc/text_format.h"
#include "win32/platform/system_api.h"

namespace win32 {
namespace {

using simpc::TrimBlanks;

constexpr int kSectionRoom = 32767;  // the most a profile section gives

// The value without a comment: as in machine.ini, a ";" after a blank starts one.
std::string_view WithoutComment(std::string_view value) {
    // The scan starts at 1 because a ";" counts only with a blank before it: "640 ; note" gives
    // "640", "a;b" stays whole, and a value whose first character is ";" keeps it.
    for (std::size_t i = 1; i < value.size(); ++i)
        if (value[i] == ';' && (value[i - 1] == ' ' || value[i - 1] == '\t'))
            return TrimBlanks(value.substr(0, i));
    return TrimBlanks(value);
}

}  // namespace

simpc::MachineConfig LoadCardConfig() {
    simpc::MachineConfig config;
    char directory[260];
    const unsigned length = win32api::WindowsDirectory(directory, sizeof directory);
    // 0 means the call failed, and a length of 260 or more is the size it would have needed; in
    // neither case is there a path to build on, so the defaults stand.
    if (length == 0 || length >= sizeof directory) return config;
    const std::string file = std::string(directory) + "\\" + kCardConfigFile;
    // Static, so that 32 KB stay off the stack. Each section overwrites the last one, and the
    // views below point into this buffer, so they hold only until the next read.
    static char lines[kSectionRoom];
    for (const char* section : {"card", "bios", "display", "devnodes"}) {
        const int filled = win32api::ReadIniSection(section, lines, kSectionRoom, file.c_str());
        std::string_view rest(lines, filled > 0 ? static_cast<std::size_t>(filled) : 0);
        while (!rest.empty()) {
            const std::size_t end = rest.find('\0');
            const std::string_view line = TrimBlanks(rest.substr(0, end));
            // This must come before the skips below, or a skipped line would be read again
            // forever. Without a NUL the rest is the last line.
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            // The first "=" splits the line, so "a=b=c" is key "a" with value "b=c".
            const std::size_t equals = line.find('=');
            if (line.empty() || line.front() == ';' || equals == std::string_view::npos) continue;
            const std::string_view key = TrimBlanks(line.substr(0, equals));
            if (std::string_view(section) == "card" && key == "detect") continue;
            simpc::SetMachineKey(config, section, key, WithoutComment(line.substr(equals + 1)));
        }
    }
    return config;
}

}  // namespace win32
