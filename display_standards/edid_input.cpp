// Reading an EDID's bytes from a binary file, a hex dump or edid-decode's output.
#include "display_standards/edid_input.h"

#include <cctype>
#include <optional>

#include "display_standards/text.h"

namespace display_standards {

namespace {

bool Binary(const std::string& content) {
    for (unsigned char c : content)
        if (!(std::isprint(c) || c == '\t' || c == '\n' || c == '\r' || c == '\f')) return true;
    return false;
}

// The bytes of one line of a hex dump appended; an error naming the line and column of the
// first word that is not hexadecimal numbers of two digits each.
std::optional<std::string> ReadHexLine(const std::string& line, int number,
                                       std::vector<std::uint8_t>& bytes) {
    std::size_t i = 0;
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
        const std::string word = line.substr(i, end - i);
        bool hex = word.size() % 2 == 0;
        for (char c : word) hex = hex && std::isxdigit(static_cast<unsigned char>(c));
        if (!hex)
            return Format(
                "line %d, column %zu: \"%s\" is not a hex dump of bytes (two "
                "hexadecimal digits each)",
                number, i + 1, word.substr(0, 40).c_str());
        for (std::size_t k = 0; k < word.size(); k += 2)
            bytes.push_back(static_cast<std::uint8_t>(std::stoi(word.substr(k, 2), nullptr, 16)));
        i = end;
    }
    return std::nullopt;
}

// A line of nothing but two-digit hexadecimal numbers and blanks, at least one number.
bool HexLine(const std::string& line) {
    std::vector<std::uint8_t> bytes;
    return !TrimmedText(line).empty() && !ReadHexLine(line, 0, bytes);
}

bool DumpHeader(const std::string& line) {
    const std::string t = LowerText(TrimmedText(line));
    return t == "edid-decode (hex):" || t == "edid (hex):";
}

}  // namespace

EdidInput ReadEdidInput(const std::string& content) {
    EdidInput input;
    if (Binary(content)) {
        if (content.size() > kLargestEdidBytes)
            input.error =
                Format("the input is %zu bytes long; an EDID is at most 256 blocks, %zu bytes",
                       content.size(), kLargestEdidBytes);
        else
            input.bytes.assign(content.begin(), content.end());
        return input;
    }
    const std::vector<std::string> lines = TextLines(content);
    std::size_t first = 0, end = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (DumpHeader(lines[i])) {
            first = i + 1;
            while (first < lines.size() && TrimmedText(lines[first]).empty()) ++first;
            // Blocks may stand apart, a blank line between them.
            end = first;
            while (end < lines.size()) {
                if (!TrimmedText(lines[end]).empty()) {
                    ++end;
                    continue;
                }
                std::size_t next = end;
                while (next < lines.size() && TrimmedText(lines[next]).empty()) ++next;
                if (next == lines.size() || !HexLine(lines[next])) break;
                end = next;
            }
            break;
        }
    for (std::size_t i = first; i < end; ++i)
        if (TrimmedText(lines[i]).empty())
            continue;
        else if (auto error = ReadHexLine(lines[i], static_cast<int>(i + 1), input.bytes)) {
            input.error = *error;
            if (first == 0)
                input.error +=
                    "; an EDID is read as binary, as a hex dump, or from a text "
                    "with its hex dump after a line \"edid-decode (hex):\"";
            return input;
        }
    if (input.bytes.empty()) input.error = "the input holds no bytes of an EDID";
    if (input.bytes.size() > kLargestEdidBytes) {
        input.error =
            Format("the hex dump holds %zu bytes; an EDID is at most 256 blocks, %zu bytes",
                   input.bytes.size(), kLargestEdidBytes);
        input.bytes.clear();
    }
    return input;
}

EdidInput ReadEdidInput(std::istream& in) {
    std::string content;
    if (ReadAtMost(in, kLargestEdidInput, content)) return ReadEdidInput(content);
    EdidInput input;
    input.error = in.bad() ? "the input cannot be read"
                           : Format(
                                 "the input is longer than %zu bytes, more than any EDID "
                                 "or its hex dump; not read further",
                                 kLargestEdidInput);
    return input;
}

}  // namespace display_standards
