// Setting a profile entry by editing the file's lines and replacing it whole.
#include "installer/private_profile.h"

#include <strings.h>

#include <string>
#include <vector>

#include "simpc/ini_lines.h"

namespace installer {
namespace {

// The lines that removing the key (or, without a key, the section) takes out.
std::vector<simpc::IniLine> LinesToRemove(const std::string& text, const char* section,
                                          const char* key) {
    std::vector<simpc::IniLine> lines;
    for (const simpc::IniLine& line : simpc::SplitIniLines(text)) {
        if (strcasecmp(line.section.c_str(), section) != 0) continue;
        if (key == nullptr ? (line.header || line.entry)
                           : (line.entry && strcasecmp(line.key.c_str(), key) == 0))
            lines.push_back(line);
    }
    return lines;
}

}  // namespace

bool WriteProfileEntry(simpc::DosFiles& files, const char* path, const char* section,
                       const char* key, const char* value) {
    if (path == nullptr || section == nullptr) return false;
    std::string text;
    const simpc::ReadResult read = simpc::ReadWholeFile(files, path, text);
    if (read == simpc::ReadResult::kFailed) return false;
    const bool existing = read == simpc::ReadResult::kRead;
    std::string edited;
    if (key != nullptr && value != nullptr)
        edited = simpc::SetIniEntry(text, section, key, value);
    else
        edited = simpc::RemoveIniLines(text, LinesToRemove(text, section, key));
    if (existing && edited == text) return true;
    return simpc::WriteWholeFile(files, path, edited, existing);
}

}  // namespace installer
