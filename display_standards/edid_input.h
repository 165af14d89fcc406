// The bytes of an EDID as a user hands them over: the binary file (from
// /sys/class/drm/*/edid, for instance), a hex dump, or a text that holds the hex dump after a
// line "edid-decode (hex):" as edid-decode's output does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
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
// An EDID holds at most 256 blocks, 32768 bytes, whether given as binary or as a hex dump.
EdidInput ReadEdidInput(const std::string& content);

// The longest EDID: 256 blocks of 128 bytes.
constexpr std::size_t kLargestEdidBytes = 256 * 128;
// The longest input read: room for the hex dump of the longest EDID in edid-decode's whole
// decoding of it, many times over.
constexpr std::size_t kLargestEdidInput = 4 * 1024 * 1024;

// Reads the input from a stream (a file, standard input), at most kLargestEdidInput bytes:
// a longer input is refused without being read further, so that no input, however long,
// takes more memory than that.
EdidInput ReadEdidInput(std::istream& in);

}  // namespace display_standards
