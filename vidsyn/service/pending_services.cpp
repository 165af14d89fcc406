// Placeholders for the mode, zoom, output and power services until they are written: each
// answers -1, "service not available", and touches nothing.
#include "vidsyn/service/driver_services.h"
#include "vidsyn/service/info_services.h"

namespace vidsyn::service {

std::int16_t Enable(LibraryState&, std::uint16_t, void*) {
    return kServiceNotAvailable;
}
std::int16_t FindMode(LibraryState&, std::uint16_t, void*) {
    return kServiceNotAvailable;
}
std::int16_t SetMode(LibraryState&, std::uint16_t, void*) {
    return kServiceNotAvailable;
}
std::int16_t LeaveMode(LibraryState&, std::uint16_t, void*) {
    return kServiceNotAvailable;
}
std::int16_t RestoreMode(LibraryState&, std::uint16_t, void*) {
    return kServiceNotAvailable;
}
std::int16_t SetPowerState(LibraryState&, std::uint16_t, void*) {
    return kServiceNotAvailable;
}
std::int16_t Zoom(LibraryState&, std::uint16_t, void*) {
    return kServiceNotAvailable;
}
std::int16_t SelectOutput(LibraryState&, std::uint16_t, void*) {
    return kServiceNotAvailable;
}
std::int16_t GetModeName(LibraryState&, std::uint16_t, void*) {
    return kServiceNotAvailable;
}

}  // namespace vidsyn::service
