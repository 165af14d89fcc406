// The bytes of an EDID as a user hands them over: the binary file (from
// /sys/class/drm/*/edid, for instance), a hex dump, or a text that holds the hex dump after a
// line "edid-decode (hex):" as edid-decode's output does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace display_standards {

struct EdidInput {
    std::vector<std::uint8_t> bytes;
    std::string error;  // what is wrong and where; empty when the bytes were read
};

// A content with a byte that is neither printable ASCII nor a blank is binary and taken as it
// stands. A text is a hex dump: two-digit hexadecimal numbers, written together or apart, with
// blanks and newlines anywhere between them. When a line "edid-decode (hex):" or "EDID (hex):"
// is present, the dump is the lines after it, up to the first blank line that is not followed
// by more lines of hexadecimal numbers (edid-decode sets its blocks apart by blank lines).
EdidInput ReadEdidInput(const std::string& content);

}  // namespace display_standards
