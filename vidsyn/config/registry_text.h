// Small helpers over the registry wrappers for the text values the library reads and writes
// under HKEY_LOCAL_MACHINE. Every key opened here is closed by the caller before it returns.
#pragma once

#include <cstdint>

#include "vidsyn/platform/platform.h"
#include "vidsyn/records/forward_declarations.h"

namespace vidsyn::config {

constexpr int kKeyPathSize = 256;

// Joins first and second into destination (size bytes). Returns false, leaving destination
// empty, when the joined text does not fit: a cut path would name another key.
bool JoinKeyPath(char* destination, std::uint16_t size, const char* first, const char* second);

// Opens HKEY_LOCAL_MACHINE\first+second. Returns false when the path does not fit in limit
// bytes or the key cannot be opened.
bool OpenJoinedKey(LibraryState& lib, const char* first, const char* second, std::uint16_t limit,
                   HKEY* key);

// Reads a text value into buffer (size bytes, always terminated). Returns false, leaving
// buffer untouched, when the value is missing or does not fit.
bool QueryTextValue(LibraryState& lib, HKEY key, const char* name, char* buffer,
                    std::uint16_t size);

// Writes text as a text value whose length is the text's length without its NUL.
void SetTextValue(LibraryState& lib, HKEY key, const char* name, const char* text);

}  // namespace vidsyn::config
