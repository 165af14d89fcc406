// The map of a profile file's text: lines, headers, entries.
#include "tool/check/check_profile_text.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "simpc/simulated_pc.h"
#include "vidsyn/profile/text_helpers.h"

namespace vidsyn_tool {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::string FoldCase(std::string text) {
    for (char& c : text) c = vidsyn::profile::ToUpper(c);
    return text;
}

bool SameName(const std::string& a, const std::string& b) {
    return FoldCase(a) == FoldCase(b);
}

std::optional<ProfileText> ProfileText::Load(simpc::SimulatedPc& pc, const std::string& dos_path,
                                             std::string name) {
    const auto host = pc.drives().HostPath(dos_path.c_str(), false);
    if (!host) return std::nullopt;
    std::ifstream in(*host, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    ProfileText text(bytes.str(), std::move(name), dos_path);
    text.host_path_ = *host;
    return text;
}

ProfileText::ProfileText(std::string bytes, std::string name, std::string dos_path)
    : bytes_(std::move(bytes)), name_(std::move(name)), dos_path_(std::move(dos_path)) {
    // A CR LF pair is one line break; a CR or an LF alone is one too.
    std::size_t start = 0;
    for (std::size_t i = 0; i <= bytes_.size(); ++i) {
        if (i < bytes_.size() && bytes_[i] != '\r' && bytes_[i] != '\n') continue;
        lines_.push_back({start, i});
        if (i + 1 < bytes_.size() && bytes_[i] == '\r' && bytes_[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (lines_.size() > 1 && lines_.back().start == bytes_.size()) lines_.pop_back();
    for (std::size_t n = 0; n < lines_.size(); ++n) {
        const Line& line = lines_[n];
        const char* text = bytes_.c_str() + line.start;
        const char* p = vidsyn::profile::SkipSeparators(text);
        const auto at = static_cast<std::size_t>(p - bytes_.c_str());
        if (at >= line.end || *p != '[') continue;
        const std::size_t close = bytes_.find(']', at);
        if (close == std::string::npos || close >= line.end) continue;
        headers_.push_back(
            {bytes_.substr(at + 1, close - at - 1), at, close + 1, static_cast<int>(n) + 1});
        first_header_.emplace(FoldCase(headers_.back().name), headers_.size() - 1);
    }
}

int ProfileText::LineOf(std::size_t offset) const {
    auto after = std::upper_bound(lines_.begin(), lines_.end(), offset,
                                  [](std::size_t o, const Line& l) { return o < l.start; });
    return static_cast<int>(after - lines_.begin());
}

std::string ProfileText::LineText(int line) const {
    if (line < 1 || line > static_cast<int>(lines_.size())) return "";
    const Line& l = lines_[line - 1];
    return bytes_.substr(l.start, l.end - l.start);
}

bool ProfileText::IsBlankOrComment(int line) const {
    const std::string text = LineText(line);
    if (!text.empty() && (text[0] == ';' || text[0] == '#')) return true;
    return std::all_of(text.begin(), text.end(), IsBlank);
}

std::size_t ProfileText::WrittenEnd(std::size_t header) const {
    if (header + 1 < headers_.size()) return lines_[headers_[header + 1].line - 1].start;
    return bytes_.size();
}

std::vector<ProfileText::Entry> ProfileText::Entries(std::size_t from, std::size_t to) const {
    std::vector<Entry> entries;
    const auto first = std::lower_bound(lines_.begin(), lines_.end(), from,
                                        [](const Line& l, std::size_t o) { return l.start < o; });
    for (auto n = static_cast<std::size_t>(first - lines_.begin()); n < lines_.size(); ++n) {
        const Line& line = lines_[n];
        if (line.start >= to) break;
        if (IsBlankOrComment(static_cast<int>(n) + 1)) continue;
        const char* p = vidsyn::profile::SkipSeparators(bytes_.c_str() + line.start);
        const auto at = static_cast<std::size_t>(p - bytes_.c_str());
        const std::size_t equals = bytes_.find('=', at);
        if (at >= line.end || equals == std::string::npos || equals >= line.end || equals == at)
            continue;
        entries.push_back({static_cast<int>(n) + 1, bytes_.substr(at, equals - at),
                           bytes_.substr(equals + 1, line.end - equals - 1), equals + 1});
    }
    return entries;
}

const ProfileText::Header* ProfileText::FindHeader(const std::string& name) const {
    const auto at = first_header_.find(FoldCase(name));
    return at == first_header_.end() ? nullptr : &headers_[at->second];
}

int ProfileText::EntryLine(const std::string& section, const std::string& key) const {
    const Header* h = FindHeader(section);
    if (!h) return 0;
    const auto i = static_cast<std::size_t>(h - headers_.data());
    for (const Entry& e : Entries(h->text_start, WrittenEnd(i)))
        if (SameName(e.key, key)) return e.line;
    return h->line;
}

}  // namespace vidsyn_tool
