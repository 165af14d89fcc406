// The driver services that only store or report data: the highest service code, the driver's
// resource and memory-reservation records, the library's identity, and the answer of a code
// that has no service.
#pragma once

#include <cstdint>

namespace vidsyn {
struct LibraryState;
}

namespace vidsyn::service {

constexpr std::int16_t kLastStandardService = 11;
constexpr std::uint16_t kInterfaceVersion = 0x0100;
constexpr std::uint16_t kFirstExtendedCode = 0x1000;
constexpr std::uint16_t kLastExtendedCode = 0x1002;

// Result codes of the driver services.
constexpr std::int16_t kServiceDone = 0;
constexpr std::int16_t kServiceRefused = 2;
constexpr std::int16_t kServiceNotAvailable = -1;

// -> -1, whatever the arguments.
std::int16_t NotSupported(LibraryState& lib, std::uint16_t argument, void* data);
// -> 11, the highest standard service code.
std::int16_t GetLastService(LibraryState& lib, std::uint16_t argument, void* data);
// Copies the 16-byte DriverResources at data into the library state; -> 0.
std::int16_t SetResources(LibraryState& lib, std::uint16_t argument, void* data);
// Copies the 8-byte MemoryReservation at data into the library state; -> 0.
std::int16_t ReserveMemory(LibraryState& lib, std::uint16_t argument, void* data);
// Fills the 12-byte LibraryInfo at data; -> 0 once enabled, -1 before the first Enable.
std::int16_t GetInfo(LibraryState& lib, std::uint16_t argument, void* data);

}  // namespace vidsyn::service
