// Reader traps, each found where the file's text and the library's reading of it part ways.
#include "tool/check/check_reader_traps.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

#include "vidsyn/config/card_identification.h"
#include "vidsyn/profile/file_slots.h"
#include "vidsyn/profile/profile_reader.h"
#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/records/display_profile.h"
#include "vidsyn/records/library_state.h"

namespace vidsyn_tool {

namespace {

using vidsyn::LibraryState;
namespace profile = vidsyn::profile;

constexpr std::uint16_t kValueBuffer = vidsyn::kSectionBufferSize;
constexpr std::uint16_t kLoadSize = vidsyn::kSectionBufferSize - 1;  // as the reader loads
constexpr std::uint16_t kNameValueSize = 128;  // monitor aliases, RESOLUTIONS, MCFG, streams
constexpr std::uint16_t kMonitorIdSize = 5;
constexpr std::uint16_t kAdjustmentSize = 40;
constexpr int kSeenSectionBytes = vidsyn::kSectionBufferSize - 3;  // the 7165 bytes the reader sees

// A section as the library's LoadSection delivers it, with the file offsets of its text.
struct LoadedSection {
    bool found = false;
    std::size_t header = 0;      // offset of the header's "["
    std::size_t text_start = 0;  // offset of the first byte of the text
    std::size_t end = 0;         // offset where the library's text ends
    std::vector<char> buffer = std::vector<char>(vidsyn::kSectionBufferSize, '\0');

    // The text after the rest of the header line, where the reader looks keys up.
    const char* body() const { return profile::NextLine(buffer.data()); }
    std::size_t OffsetOf(const char* p) const {
        return text_start + static_cast<std::size_t>(p - buffer.data());
    }
};

// Loads section name with the library's LoadSection, its header search started at file offset
// from: 0, or where the search from the start would begin one of its blocks (BlockStarts)
// before the section's first header.
LoadedSection LoadWithLibrary(LibraryState& lib, const ProfileText& text, const std::string& name,
                              std::size_t from = 0) {
    LoadedSection s;
    const std::int16_t slot =
        profile::FileOpen(lib, text.dos_path().c_str(), profile::FileMode::kRead);
    if (slot < 0) return s;
    std::int32_t header = 0, end = 0;
    const auto start = static_cast<std::int32_t>(from);
    // Offsets come back counted from where the search started; a header found there lies
    // after from, so 0 still says that none was found.
    if (start == 0 || profile::FileSeek(lib, slot, start, 0) == 0) {
        profile::LoadSection(lib, slot, name.c_str(), s.buffer.data(), kLoadSize, &header, &end);
        if (header > 0) header += start;
        if (end > 0) end += start;
    }
    profile::FileClose(lib, slot);
    const auto& headers = text.headers();
    const auto h = std::lower_bound(
        headers.begin(), headers.end(), static_cast<std::size_t>(header),
        [](const ProfileText::Header& x, std::size_t offset) { return x.bracket < offset; });
    if (h != headers.end() && h->bracket == static_cast<std::size_t>(header) &&
        SameName(h->name, name)) {
        s.found = true;
        s.header = h->bracket;
        s.text_start = h->text_start;
        s.end = end > 0 ? static_cast<std::size_t>(end) : text.bytes().size();
    }
    return s;
}

// Where the library's block-wise header search begins each block of a file: it reads
// kLoadSize bytes, searches a full block up to its last line break and reads the next block
// from there. A search started at one of these offsets reads the blocks that the search from
// the file's start reads from there on, and finds what it would find in them.
std::vector<std::size_t> BlockStarts(const std::string& bytes) {
    std::vector<std::size_t> starts{0};
    for (std::size_t base = 0; bytes.size() - base >= kLoadSize;) {
        std::size_t searched = 1;
        for (std::size_t i = kLoadSize - 1; i > 0; --i)
            if (bytes[base + i] == '\r' || bytes[base + i] == '\n') {
                searched = i + 1;
                break;
            }
        base += searched;
        starts.push_back(base);
    }
    return starts;
}

// Whether the library's header search finds a name only at a header of the tool's map, so
// that it never finds one before the first header of that name: so it is when the file
// holds no NUL (the reader takes a NUL for a line's start and for the end of a text) and no
// line fills a block (the next block would start inside that line).
bool HeadersMatchTheReader(const ProfileText& text) {
    if (text.bytes().find('\0') != std::string::npos) return false;
    for (const ProfileText::Line& line : text.lines())
        if (line.end - line.start + 2 >= kLoadSize) return false;
    return true;
}

// The value the library's GetEntryValue finds for key in a text (empty when it finds none).
std::string LibraryValue(const char* key, const char* text) {
    std::vector<char> value(kValueBuffer, '\0');
    if (profile::GetEntryValue(key, text, value.data(), kValueBuffer) == 0) return "";
    return value.data();
}

// The value that one written line would give the library, read on its own.
std::string LineValue(const std::string& key, const std::string& line) {
    std::string text = line;
    text.append(2, '\0');
    return LibraryValue(key.c_str(), text.c_str());
}

// The line of the entry the library's FindEntry lands on for key, or 0.
int FoundLine(const ProfileText& text, const LoadedSection& s, const std::string& key) {
    char pattern[vidsyn::kNameSize];
    profile::BuildKeyPattern(pattern, key.c_str());
    const char* at = profile::FindEntry(pattern, s.body());
    return at ? text.LineOf(s.OffsetOf(at)) : 0;
}

std::string Trimmed(const std::string& key) {
    std::size_t end = key.size();
    while (end > 0 && (key[end - 1] == ' ' || key[end - 1] == '\t')) --end;
    return key.substr(0, end);
}

bool HasQuote(const std::string& text) {
    return text.find_first_of("\"'") != std::string::npos;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// "1 entry is" or "3 entries are".
std::string EntriesAre(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " entry below it is" : " entries below it are");
}

// A list of keys for a message: the first three, and how many more.
std::string KeyList(const std::vector<ProfileText::Entry>& entries) {
    std::string list;
    for (std::size_t i = 0; i < entries.size() && i < 3; ++i)
        list += (i ? ", " : "") + Trimmed(entries[i].key);
    if (entries.size() > 3) list += ", ...";
    return list;
}

class TrapChecker {
  public:
    TrapChecker(LibraryState& lib, const CheckedFile& file, Findings& findings)
        : lib_(lib), file_(file), text_(file.text), findings_(findings) {}

    void Run() {
        FindHiddenSections();
        // Each section's search starts at the last block that begins before the first header
        // of its name and finds what the search from the file's start would find: a check of
        // many sections reads a block or two for each, not the whole file up to each.
        const bool resumable = HeadersMatchTheReader(text_);
        const std::vector<std::size_t> blocks =
            resumable ? BlockStarts(text_.bytes()) : std::vector<std::size_t>{0};
        for (std::size_t i = 0; i < text_.headers().size(); ++i) {
            const ProfileText::Header& h = text_.headers()[i];
            const std::size_t first = text_.FindHeader(h.name)->bracket;
            const auto after = std::lower_bound(blocks.begin(), blocks.end(), first);
            const std::size_t from = after == blocks.begin() ? 0 : *(after - 1);
            const LoadedSection s = LoadWithLibrary(lib_, text_, h.name, from);
            if (!s.found) continue;
            if (s.header != h.bracket) {
                ReportShadowedSection(i, s);
                continue;
            }
            int partial_line = 0;
            if (s.end < text_.WrittenEnd(i)) partial_line = ReportEarlyEnd(i, s);
            for (const ProfileText::Entry& e : text_.Entries(h.text_start, s.end))
                if (e.line != partial_line) CheckEntry(h.name, s, e);
        }
        ReportHiddenSections();
    }

  private:
    void Add(Severity severity, int line, std::string message) {
        findings_.Add(severity, text_.name(), line, std::move(message));
    }
    void Explain(const std::string& section, const std::string& key) {
        findings_.Explain(text_.name(), section, Trimmed(key));
    }

    // Two NUL bytes in a row end the text in which the reader searches for a section's header,
    // up to the end of the block of the file it holds: a header after them there is never
    // found. Each header after such a pair that the library does not find is put with the
    // last pair before it.
    void FindHiddenSections() {
        const std::string& bytes = text_.bytes();
        std::vector<std::size_t> pairs;
        for (std::size_t at = bytes.find(std::string(2, '\0')); at != std::string::npos;
             at = bytes.find(std::string(2, '\0'), at + 1))
            pairs.push_back(at);
        for (const ProfileText::Header& h : text_.headers()) {
            if (h.bracket < 2) continue;
            // The last pair that ends before the header.
            const auto after = std::upper_bound(pairs.begin(), pairs.end(), h.bracket - 2);
            if (after == pairs.begin() || LoadWithLibrary(lib_, text_, h.name).found) continue;
            hidden_[*(after - 1)].push_back(h.name);
            Explain(h.name, "");
        }
    }

    // "it never finds the 2 sections after them ([A], [B])".
    static std::string NeverFound(const std::vector<std::string>& names) {
        std::string list;
        for (std::size_t i = 0; i < names.size() && i < 3; ++i)
            list += (i ? ", [" : "[") + names[i] + "]";
        if (names.size() > 3) list += ", ...";
        return "it never finds the " +
               (names.size() == 1 ? std::string("section")
                                  : std::to_string(names.size()) + " sections") +
               " after them (" + list + ")";
    }

    std::string PairAt(std::size_t offset) const {
        const int line = text_.LineOf(offset);
        return "two NUL bytes in a row at column " +
               std::to_string(offset - text_.lines()[line - 1].start + 1);
    }

    // The pairs of NULs no section's early end has reported.
    void ReportHiddenSections() {
        for (const auto& [pair, names] : hidden_)
            Add(Severity::kError, text_.LineOf(pair),
                PairAt(pair) +
                    " end the text the library searches for section headers: " + NeverFound(names));
    }

    // A later section of the same name: the reader finds the first and never this one.
    void ReportShadowedSection(std::size_t index, const LoadedSection& first) {
        const ProfileText::Header& h = text_.headers()[index];
        const auto entries = text_.Entries(h.text_start, text_.WrittenEnd(index));
        std::string difference;
        for (const ProfileText::Entry& e : entries) {
            Explain(h.name, e.key);
            const std::string here = LineValue(e.key, text_.LineText(e.line));
            const std::string there = LibraryValue(e.key.c_str(), first.body());
            if (difference.empty() && here != there)
                difference = " (" + Trimmed(e.key) + " is " + Quoted(here) + " here, " +
                             (there.empty() ? "not given" : Quoted(there)) + " there)";
        }
        const int first_line = text_.LineOf(first.header);
        const std::string start = "section [" + h.name + "] is given again here; the library " +
                                  "reads only the first one, at line " + std::to_string(first_line);
        if (difference.empty())
            Add(Severity::kWarning, h.line,
                start + ", so nothing written here takes effect (its entries match that one's)");
        else
            Add(Severity::kError, h.line,
                start + ", so the " + EntriesAre(entries.size()) + " never read" + difference);
    }

    // The library's text ends before the section's written end: at a "[" inside a line, at a
    // NUL byte (the reader's texts end at one), or where the reader's buffer is full. Returns
    // the line it ends in.
    int ReportEarlyEnd(std::size_t index, const LoadedSection& s) {
        const ProfileText::Header& h = text_.headers()[index];
        const int line = text_.LineOf(s.end);
        const std::size_t line_start = text_.lines()[line - 1].start;
        std::vector<ProfileText::Entry> lost;
        std::string cut_value;
        for (const ProfileText::Entry& e : text_.Entries(line_start, text_.WrittenEnd(index))) {
            Explain(h.name, e.key);
            if (e.line != line) {
                lost.push_back(e);
            } else if (e.value_start <= s.end) {
                cut_value = "the value of " + Trimmed(e.key) + " reads as " +
                            Quoted(LibraryValue(e.key.c_str(), s.body())) + ", and ";
            }
        }
        const std::string never_read =
            lost.empty() ? ""
                         : "the " + EntriesAre(lost.size()) + " never read (" + KeyList(lost) + ")";
        const char end = text_.bytes()[s.end];
        if (end != '[' && end != '\0') {
            Add(Severity::kError, line,
                "section [" + h.name + "] is longer than the " + std::to_string(kSeenSectionBytes) +
                    " bytes the library reads of a section: its text stops in this line; " +
                    cut_value + (never_read.empty() ? "nothing after it is read" : never_read));
            return line;
        }
        std::string start =
            end == '[' ? "the \"[\" in this line ends section [" + h.name + "] for the library: "
                       : "a NUL byte at column " + std::to_string(s.end - line_start + 1) +
                             " ends the text the library reads of section [" + h.name + "]: ";
        if (const auto pair = hidden_.find(s.end); pair != hidden_.end()) {
            start = PairAt(s.end) + " end the text the library reads of section [" + h.name +
                    "], and the text it searches for section headers: " + NeverFound(pair->second) +
                    "; ";
            hidden_.erase(pair);
            if (cut_value.empty() && lost.empty()) {
                Add(Severity::kError, line, start + "nothing of this section is lost");
                return line;
            }
        }
        if (cut_value.empty() && lost.empty())
            Add(Severity::kNote, line,
                start + "nothing is lost now, but an entry added below it would never be read");
        else
            Add(Severity::kError, line,
                start + cut_value +
                    (never_read.empty() ? "the rest of the line is not read" : never_read));
        return line;
    }

    void CheckEntry(const std::string& section, const LoadedSection& s,
                    const ProfileText::Entry& e) {
        const std::string key = Trimmed(e.key);
        if (!ReadByName(file_.role, section, key)) return;
        const int found = FoundLine(text_, s, key);
        if (found == e.line) {
            CheckValue(section, s, e);
            return;
        }
        if (key != e.key) {
            Explain(section, key);
            Add(Severity::kError, e.line,
                "a blank stands between the key " + key +
                    " and its \"=\": the library does not "
                    "find the key" +
                    ModeLineConsequence(key) + "; write " + key + "=" +
                    e.value.substr(std::min(e.value.size(), e.value.find_first_not_of(" \t"))));
            return;
        }
        if (HasQuote(key)) {
            Explain(section, key);
            Add(Severity::kError, e.line,
                "the key " + key +
                    " holds a quote character: the library leaves quotes out of "
                    "the name it looks for, but not out of the file, so it never finds this key");
            return;
        }
        if (found > 0 && found < e.line) {
            ReportRepeatedKey(section, s, e, found);
            return;
        }
        Explain(section, key);
        Add(Severity::kError, e.line,
            "the library does not find the key " + key +
                (key.size() > 126 ? " (it compares at most 126 bytes of a key)" : ""));
    }

    static std::string ModeLineConsequence(const std::string& key) {
        if (key.empty() || !std::isdigit(static_cast<unsigned char>(key[0]))) return "";
        return ", and the mode's name becomes \"" + key + " \" with the blank";
    }

    void ReportRepeatedKey(const std::string& section, const LoadedSection& s,
                           const ProfileText::Entry& e, int first_line) {
        const std::string key = Trimmed(e.key);
        const std::string here = LineValue(e.key, text_.LineText(e.line));
        const std::string first = LibraryValue(key.c_str(), s.body());
        if (here == first) {
            Add(Severity::kNote, e.line,
                key + " is given again here with the same value as at line " +
                    std::to_string(first_line) + "; the library reads only the first");
            return;
        }
        Explain(section, key);
        Add(Severity::kError, e.line,
            key + " is given again here as " + Quoted(here) +
                ", but the library reads only the "
                "first one, at line " +
                std::to_string(first_line) + ": " + Quoted(first));
    }

    void CheckValue(const std::string& section, const LoadedSection& s,
                    const ProfileText::Entry& e) {
        const std::string key = Trimmed(e.key);
        const std::string read = LibraryValue(key.c_str(), s.body());
        if (HasQuote(e.value)) ReportQuotes(section, e, read);
        const std::uint16_t size = ValueBufferSize(file_.role, section, key);
        if (size >= kValueBuffer || read.size() < size) return;
        // Confirm with the reader itself, with a default that no file holds.
        std::vector<char> buffer(size, '\0');
        const char sentinel[] = "\x01";
        profile::ProfileGetString(lib_, section.c_str(), key.c_str(), sentinel, buffer.data(), size,
                                  text_.dos_path().c_str());
        if (std::string(buffer.data()) != sentinel) return;
        Explain(section, key);
        Add(Severity::kError, e.line,
            "the value of " + key + " is " + std::to_string(read.size()) +
                " characters long, but the library reads it into " + std::to_string(size) +
                " bytes (" + std::to_string(size - 1) +
                " characters): it takes the key's default instead");
    }

    void ReportQuotes(const std::string& section, const ProfileText::Entry& e,
                      const std::string& read) {
        std::string value = e.value;
        const std::size_t first = value.find_first_not_of(" \t");
        const std::size_t last = value.find_last_not_of(" \t");
        if (first != std::string::npos) value = value.substr(first, last - first + 1);
        const bool enclosing = value.size() >= 2 && (value[0] == '"' || value[0] == '\'') &&
                               value.back() == value[0] &&
                               !HasQuote(value.substr(1, value.size() - 2));
        const std::string key = Trimmed(e.key);
        if (enclosing) {
            Add(Severity::kNote, e.line,
                "the library leaves the quotes around the value of " + key + " out and reads " +
                    Quoted(read) + "; quotes protect nothing in these files");
            return;
        }
        Explain(section, key);
        Add(Severity::kWarning, e.line,
            "the library leaves every quote character out of a value: " + key + " reads as " +
                Quoted(read));
    }

    LibraryState& lib_;
    const CheckedFile& file_;
    const ProfileText& text_;
    Findings& findings_;
    // The headers the library does not find, by the offset of the NUL pair before them.
    std::map<std::size_t, std::vector<std::string>> hidden_;
};

}  // namespace

bool ReadByName(FileRole role, const std::string& section, const std::string& key) {
    if (role != FileRole::kCardFile) return true;
    for (const char* named : {"VERSION", "CARD", "RESOLUTIONS", "MCFG"})
        if (SameName(section, named)) return true;
    // Register lines of the script sections are read as a listing, by their numbers.
    return key.empty() || !std::isdigit(static_cast<unsigned char>(key[0]));
}

std::uint16_t ValueBufferSize(FileRole role, const std::string& section, const std::string& key) {
    if (SameName(section, "VERSION") && SameName(key, "ver")) return vidsyn::config::kCardValueSize;
    switch (role) {
        case FileRole::kCardFile:
            if (SameName(section, "CARD")) return vidsyn::config::kCardValueSize;
            if (SameName(section, "RESOLUTIONS") || SameName(key, "streams") ||
                (SameName(section, "MCFG") && SameName(key, "default")))
                return kNameValueSize;
            return kValueBuffer;
        case FileRole::kMonitorFile:
            if (SameName(section, "MONITOR")) return kNameValueSize;
            if (SameName(key, "monitor_id")) return kMonitorIdSize;
            return kValueBuffer;
        case FileRole::kAdjustFile:
            return kAdjustmentSize;
        case FileRole::kInstallFile:
            if (SameName(key, "card_file")) return vidsyn::config::kCardValueSize;
            if (SameName(key, "monitor")) return vidsyn::kMonitorNameSize;
            return kValueBuffer;
        case FileRole::kTimingFile:
            return kValueBuffer;
    }
    return kValueBuffer;
}

void CheckReaderTraps(LibraryState& lib, const CheckedFile& file, Findings& findings) {
    TrapChecker(lib, file, findings).Run();
}

}  // namespace vidsyn_tool
