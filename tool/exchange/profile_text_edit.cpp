// Adding missing entries to a section of an INI text.
#include "tool/exchange/profile_text_edit.h"

#include <optional>
#include <set>

#include "simpc/ini_lines.h"
#include "tool/exchange/exchange_text.h"

namespace vidsyn_tool {

std::string WithEntries(const std::string& text, const std::string& section,
                        const std::vector<ProfileEntryText>& entries,
                        std::vector<std::string>& added, std::vector<std::string>& kept) {
    const std::string eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    const std::string wanted = UpperText(section);
    std::set<std::string> present;
    std::optional<std::size_t> insert_at;  // just after the section's last entry or header
    bool in_first = false, seen = false;
    for (const simpc::IniLine& line : simpc::SplitIniLines(text)) {
        if (line.header) {
            const bool same = UpperText(line.section) == wanted;
            in_first = same && !seen;
            if (in_first) {
                seen = true;
                insert_at = line.end;
            }
            continue;
        }
        if (!in_first || !line.entry) continue;
        present.insert(UpperText(line.key));
        insert_at = line.end;
    }
    std::string lines;
    for (const ProfileEntryText& e : entries) {
        if (present.count(UpperText(e.key))) {
            kept.push_back(e.key);
            continue;
        }
        present.insert(UpperText(e.key));
        added.push_back(e.key);
        lines += e.key + "=" + e.value + eol;
    }
    if (lines.empty()) return text;
    if (!insert_at) {
        std::string out = text;
        if (!out.empty() && out.back() != '\n') out += eol;
        if (!out.empty()) out += eol;
        return out + "[" + section + "]" + eol + lines;
    }
    std::string head = text.substr(0, *insert_at);
    if (!head.empty() && head.back() != '\n') head += eol;
    return head + lines + text.substr(*insert_at);
}

bool CanBeSectionName(const std::string& name) {
    if (name.empty() || name.front() == ';' || name.front() == '[' || name.front() == ' ' ||
        name.back() == ' ' || name.find(']') != std::string::npos)
        return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace vidsyn_tool
