// Reading machine.ini: inih splits the lines, SetMachineKey checks and stores each value.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "simpc/ini_text.h"
#include "simpc/machine_config.h"

namespace simpc {

// Turns machine.ini text into a MachineConfig and collects problems in errors instead of stopping
// at the first one. LoadMachineConfig reads the file whole through ReadWholeFile and passes the
// text on to ParseMachineConfig, whose callbacks store an entry, record a message or check a
// section name. A config comes back either way, so a caller learns of trouble from errors and not
// from the result.
MachineConfig ParseMachineConfig(const std::string& text, const std::string& file_label,
                                 LoadErrors& errors) {
    MachineConfig config;
    std::set<std::string> seen;
    const std::size_t before = errors.size();
    ParseIniText(
        text,
        [&](const IniEntry& entry) {
            auto error = [&](const std::string& message) {
                errors.push_back({file_label, entry.line, message});
            };
            // The key counts as seen before its value is checked, so a repeat is reported even
            // when the first value was refused.
            if (!seen.insert(MachineKeyIdentity(entry.section, entry.name)).second) {
                error("key '" + std::string(entry.name) + "' appears twice in [" + entry.section +
                      "]");
                return;
            }
            const std::string problem =
                SetMachineKey(config, entry.section, entry.name, entry.value);
            if (!problem.empty()) error(problem);
        },
        [&](int line, const std::string& message) {
            errors.push_back({file_label, line, message});
        },
        [&](const std::string& name, int line) {
            if (!IsMachineSection(name))
                errors.push_back({file_label, line, "unknown section [" + name + "]"});
        });
    // Only the errors added by this call are sorted; the stable sort keeps messages for one line
    // in the order they arose.
    std::stable_sort(errors.begin() + static_cast<long>(before), errors.end(),
                     [](const LoadError& a, const LoadError& b) { return a.line < b.line; });
    LimitErrors(errors, before, file_label);
    return config;
}

bool ReadWholeFile(const std::filesystem::path& file, std::string& text) {
    // A folder opens as a file that reads nothing, which is no file's text.
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return !in.bad();
}

std::string WhyUnreadable(const std::filesystem::path& file) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (status.type() == std::filesystem::file_type::not_found) return "no such file";
    if (status.type() == std::filesystem::file_type::directory) return "is a folder";
    errno = 0;
    std::FILE* opened = std::fopen(file.string().c_str(), "rb");
    if (opened != nullptr) {
        std::fclose(opened);
        return "";
    }
    std::string why = errno != 0 ? std::strerror(errno) : "cannot be opened";
    if (!why.empty()) why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
    return why;
}

MachineConfig LoadMachineConfig(const std::filesystem::path& file, LoadErrors& errors) {
    std::string text;
    if (!ReadWholeFile(file, text)) {
        const std::string why = WhyUnreadable(file);
        errors.push_back({file.string(), 0,
                          "cannot be read: " + (why.empty() ? "a read failed" : why) +
                              " (a machine folder needs one)"});
        return MachineConfig{};
    }
    return ParseMachineConfig(text, file.string(), errors);
}

}  // namespace simpc
