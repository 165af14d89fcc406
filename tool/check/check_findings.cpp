// The findings of "vidsyn check".
#include "tool/check/check_findings.h"

#include <algorithm>
#include <cctype>

namespace vidsyn_tool {

namespace {

// Names compare without regard to case, as the library compares them.
std::string Folded(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

const char* SeverityName(Severity severity) {
    switch (severity) {
        case Severity::kError:
            return "error";
        case Severity::kWarning:
            return "warning";
        case Severity::kNote:
            return "note";
    }
    return "error";
}

// Findings are kept in the order of file (names compared without regard to case) and line,
// those of one line in the order they were found.
void Findings::Add(Severity severity, const std::string& file, int line, std::string message) {
    if (line > 0 && !reported_lines_.insert({file, line}).second) return;
    const auto key = std::make_tuple(Folded(file), line);
    const auto at =
        std::upper_bound(list_.begin(), list_.end(), key, [](const auto& k, const Finding& f) {
            return k < std::make_tuple(Folded(f.file), f.line);
        });
    list_.insert(at, {severity, file, line, std::move(message)});
}

void Findings::Explain(const std::string& file, const std::string& section,
                       const std::string& key) {
    explained_.insert({file, Folded(section), Folded(key)});
}

bool Findings::Explained(const std::string& file, const std::string& section,
                         const std::string& key) const {
    return explained_.count({file, Folded(section), Folded(key)}) > 0 ||
           explained_.count({file, Folded(section), ""}) > 0;
}

int Findings::errors() const {
    return static_cast<int>(std::count_if(list_.begin(), list_.end(), [](const Finding& f) {
        return f.severity == Severity::kError;
    }));
}

}  // namespace vidsyn_tool
