// The driver services of the mode, zoom, output and power groups, installed in the service
// table at start-up: Enable (1), FindMode (5), SetMode (6), LeaveMode (7), RestoreMode (8),
// SetPowerState (11), Zoom (0x1000), SelectOutput (0x1001), GetModeName (0x1002).
#pragma once

#include <cstdint>

namespace vidsyn {
struct LibraryState;
}

namespace vidsyn::service {

std::int16_t Enable(LibraryState& lib, std::uint16_t level, void* info);
std::int16_t FindMode(LibraryState& lib, std::uint16_t argument, void* request);
std::int16_t SetMode(LibraryState& lib, std::uint16_t argument, void* request);
std::int16_t LeaveMode(LibraryState& lib, std::uint16_t argument, void* data);
std::int16_t RestoreMode(LibraryState& lib, std::uint16_t argument, void* request);
std::int16_t SetPowerState(LibraryState& lib, std::uint16_t state, void* data);
std::int16_t Zoom(LibraryState& lib, std::uint16_t flags, void* request);
std::int16_t SelectOutput(LibraryState& lib, std::uint16_t flags, void* request);
std::int16_t GetModeName(LibraryState& lib, std::uint16_t argument, void* buffer);

}  // namespace vidsyn::service
