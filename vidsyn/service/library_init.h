// Library start-up: identifying the card through the hardware-detection library, building
// the monitor and TV profiles, filling the service tables and choosing the active profile.
#pragma once

#include <cstdint>

namespace vidsyn {
struct LibraryState;
}

namespace vidsyn::service {

// Run once when the library is loaded; only heap_size is used. -> 1, in every case.
std::int16_t LibraryInit(LibraryState& lib, std::uint16_t instance, std::uint16_t data_segment,
                         std::uint16_t heap_size, const char* command_line);

// -> 1 when the video BIOS answers function 4F80h with the vendor signature, else 0.
std::int16_t ProbeBiosExtension(LibraryState& lib);

}  // namespace vidsyn::service
