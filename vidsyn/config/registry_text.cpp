// Registry text helpers: checked key paths and terminated text values.
#include "vidsyn/config/registry_text.h"

#include <cstring>

#include "vidsyn/records/system_calls.h"

namespace vidsyn::config {

bool JoinKeyPath(char* destination, std::uint16_t size, const char* first, const char* second) {
    const std::size_t first_length = std::strlen(first);
    const std::size_t second_length = std::strlen(second);
    if (size == 0) return false;
    destination[0] = '\0';
    // The sum leaves out the NUL, so equality is refused too: with size 128, a joined text of 127
    // bytes fits and one of 128 does not.
    if (first_length + second_length >= size) return false;
    std::memcpy(destination, first, first_length);
    std::memcpy(destination + first_length, second, second_length + 1);
    return true;
}

bool OpenJoinedKey(LibraryState& lib, const char* first, const char* second, std::uint16_t limit,
                   HKEY* key) {
    char path[kKeyPathSize];
    // JoinKeyPath trusts the size it is given, so a limit above 256 would let it write past path.
    if (limit > sizeof path) limit = sizeof path;
    if (!JoinKeyPath(path, limit, first, second)) return false;
    return sys::RegOpenKey(lib, HKEY_LOCAL_MACHINE, path, key) == ERROR_SUCCESS;
}

bool QueryTextValue(LibraryState& lib, HKEY key, const char* name, char* buffer,
                    std::uint16_t size) {
    if (size == 0) return false;
    // Data lands here first, so a failed or oversized read leaves the caller's buffer as it was.
    char value[kKeyPathSize];
    if (size > sizeof value) size = sizeof value;
    std::uint32_t type = REG_SZ;
    std::uint32_t length = size;
    if (sys::RegQueryValueEx(lib, key, name, &type, reinterpret_cast<std::uint8_t*>(value),
                             &length) != ERROR_SUCCESS)
        return false;
    // The data normally carry their NUL; a value stored without one is cut at the buffer.
    if (length > size) return false;
    // With size 120, 5 bytes stored without a NUL get one at index 5, while a full 120 bytes have
    // their last byte overwritten.
    value[length < size ? length : size - 1] = '\0';
    std::memcpy(buffer, value, std::strlen(value) + 1);
    return true;
}

// QueryTextValue can read such a value back, since it adds the missing terminator itself.
void SetTextValue(LibraryState& lib, HKEY key, const char* name, const char* text) {
    sys::RegSetValueEx(lib, key, name, REG_SZ, reinterpret_cast<const std::uint8_t*>(text),
                       static_cast<std::uint32_t>(std::strlen(text)));
}

}  // namespace vidsyn::config
