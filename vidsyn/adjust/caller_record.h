// Reading and writing the fields of a record that a control applet passes in: packed
// little-endian 16- and 32-bit fields at byte offsets, at any address. The helpers go byte by
// byte, so they neither depend on the host's byte order nor on the record's alignment.
#pragma once

#include <cstdint>

namespace vidsyn::adjust {

inline std::uint16_t ReadRecordWord(const void* record, int offset) {
    const auto* bytes = static_cast<const std::uint8_t*>(record) + offset;
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline void WriteRecordWord(void* record, int offset, std::uint16_t value) {
    auto* bytes = static_cast<std::uint8_t*>(record) + offset;
    bytes[0] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void WriteRecordLong(void* record, int offset, std::uint32_t value) {
    WriteRecordWord(record, offset, static_cast<std::uint16_t>(value & 0xFFFF));
    WriteRecordWord(record, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

inline char* RecordText(void* record, int offset) {
    return static_cast<char*>(record) + offset;
}

}  // namespace vidsyn::adjust
