// A profile file's bytes as they lie on the simulated PC's disk, with where each line starts
// and which lines are section headers and entries, so that findings can name the line a
// maintainer has to edit. This is only a map of the text: what the library makes of it is
// always asked of the library's own reader.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace simpc {
class SimulatedPc;
}

namespace vidsyn_tool {

class ProfileText {
  public:
    // A line's text, without its line break.
    struct Line {
        std::size_t start = 0, end = 0;
    };
    // A line that starts, after blanks and at most one separator, with "[" name "]".
    struct Header {
        std::string name;
        std::size_t bracket = 0;     // offset of the "["
        std::size_t text_start = 0;  // offset just after the "]": where the library's text starts
        int line = 0;
    };
    // A line of a section that holds an "=" after its start (blanks and one separator
    // skipped): key is the text before the "=", value the text after it, both as written.
    struct Entry {
        int line = 0;
        std::string key, value;
        std::size_t value_start = 0;  // offset of the byte after the "="
    };

    // Reads the file a DOS path names on the machine; none when it cannot be read.
    static std::optional<ProfileText> Load(simpc::SimulatedPc& pc, const std::string& dos_path,
                                           std::string name);

    const std::string& name() const { return name_; }
    const std::string& dos_path() const { return dos_path_; }
    // The file on the host the bytes were read from.
    const std::filesystem::path& host_path() const { return host_path_; }
    const std::string& bytes() const { return bytes_; }
    const std::vector<Line>& lines() const { return lines_; }
    const std::vector<Header>& headers() const { return headers_; }

    // The 1-based line that holds the byte at offset (the last line for the end of the file).
    int LineOf(std::size_t offset) const;
    std::string LineText(int line) const;
    // Whether a line holds only blanks, or is a comment (first byte ";" or "#").
    bool IsBlankOrComment(int line) const;
    // Where the text of header i ends as written: the start of the next header's line, or the
    // end of the file.
    std::size_t WrittenEnd(std::size_t header) const;
    // The entries on the lines that start in [from, to).
    std::vector<Entry> Entries(std::size_t from, std::size_t to) const;
    // The first header named name (names compared without regard to case), or null.
    const Header* FindHeader(const std::string& name) const;
    // The line of the first entry of the first section named section whose key is written
    // exactly as key followed by "=" (case aside), as the library looks it up; else the
    // section's header line; 0 without such a section.
    int EntryLine(const std::string& section, const std::string& key) const;

  private:
    ProfileText(std::string bytes, std::string name, std::string dos_path);

    std::string bytes_, name_, dos_path_;
    std::filesystem::path host_path_;
    std::vector<Line> lines_;
    std::vector<Header> headers_;
    // The index of the first header of each name, by the name folded to upper case: a check
    // of a file of many sections looks each one up.
    std::unordered_map<std::string, std::size_t> first_header_;
};

// The text of a name folded to upper case, as the library compares names.
std::string FoldCase(std::string text);
bool SameName(const std::string& a, const std::string& b);

}  // namespace vidsyn_tool
