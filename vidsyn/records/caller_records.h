// Copying a caller's record in and out. A record that a driver or an applet passes lies in
// the caller's memory at any address and is no object of the library, so it is never reached
// through a typed pointer: the library copies it into a record of its own type (vidsyn.h),
// works on the fields by name and copies the result back.
//
// A counted record, whose first word says how much of it the caller has room for, is copied
// only as far as that count reaches: the count word alone first, then at most the prefix of
// the record that the count covers, in and out. A caller's short record is thus never read
// or written past its count.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "vidsyn/vidsyn.h"

namespace vidsyn {

// The records are packed little-endian; a copy of their bytes is a record of the host only
// where the host stores its numbers the same way.
static_assert(std::endian::native == std::endian::little,
              "caller records are copied byte for byte into little-endian fields");

// Copies the first bytes bytes (at most the whole record) of the caller's data into record.
template <typename Record>
void CopyRecordIn(const void* data, Record& record, std::size_t bytes = sizeof(Record)) {
    static_assert(std::is_trivially_copyable_v<Record>, "a caller record is plain data");
    std::memcpy(&record, data, bytes < sizeof(Record) ? bytes : sizeof(Record));
}

// Copies the first bytes bytes (at most the whole record) of record into the caller's data.
template <typename Record>
void CopyRecordOut(const Record& record, void* data, std::size_t bytes = sizeof(Record)) {
    static_assert(std::is_trivially_copyable_v<Record>, "a caller record is plain data");
    std::memcpy(data, &record, bytes < sizeof(Record) ? bytes : sizeof(Record));
}

// Element index of an array of records in the caller's memory, in and out.
template <typename Record>
void CopyElementIn(const void* array, std::size_t index, Record& record) {
    CopyRecordIn(static_cast<const unsigned char*>(array) + index * sizeof(Record), record);
}

template <typename Record>
void CopyElementOut(const Record& record, void* array, std::size_t index) {
    CopyRecordOut(record, static_cast<unsigned char*>(array) + index * sizeof(Record));
}

// The count word at the start of a counted record, copied in alone.
inline std::uint16_t RecordCount(const void* data) {
    std::uint16_t count = 0;
    std::memcpy(&count, data, sizeof count);
    return count;
}

// The bytes that a count of 16-bit words covers.
constexpr std::size_t WordsToBytes(std::uint16_t words) {
    return static_cast<std::size_t>(words) * 2;
}

}  // namespace vidsyn
