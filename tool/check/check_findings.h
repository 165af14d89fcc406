// What "vidsyn check" reports: findings (severity, file, line, a sentence for the file's
// maintainer), collected so that one mistake is reported once.
//
// A mistake the reader traps explain (a key the library cannot see, a value it reads
// otherwise than written) is marked as explained for its file, section and key; the
// consistency checks then say nothing more about that key, since their finding would only be
// a consequence of the first.
#pragma once

#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace vidsyn_tool {

enum class Severity { kError, kWarning, kNote };

const char* SeverityName(Severity severity);

struct Finding {
    Severity severity = Severity::kError;
    std::string file;  // the file's name in the installation, such as "TIMING.INI"
    int line = 0;      // 1-based; 0: the file as a whole
    std::string message;
};

class Findings {
  public:
    // Adds a finding, unless one was already reported for the same line of the same file. The
    // list is sorted by file and line.
    void Add(Severity severity, const std::string& file, int line, std::string message);
    // Marks a key (or, with an empty key, a whole section) as already explained.
    void Explain(const std::string& file, const std::string& section, const std::string& key);
    bool Explained(const std::string& file, const std::string& section,
                   const std::string& key) const;

    const std::vector<Finding>& list() const { return list_; }
    int errors() const;

  private:
    std::vector<Finding> list_;
    std::set<std::tuple<std::string, int>> reported_lines_;
    std::set<std::tuple<std::string, std::string, std::string>> explained_;
};

}  // namespace vidsyn_tool
