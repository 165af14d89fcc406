// The information services. Caller records may lie at any address, so they are copied in
// and out (caller_records.h) rather than accessed through typed pointers. A null record
// cannot be read or filled: the three record services refuse it with 2 and leave the state
// as it was.
#include "vidsyn/service/info_services.h"

#include <algorithm>

#include "vidsyn/records/caller_records.h"
#include "vidsyn/records/library_state.h"

namespace vidsyn::service {

std::int16_t NotSupported(LibraryState&, std::uint16_t, void*) {
    return kServiceNotAvailable;
}

std::int16_t GetLastService(LibraryState&, std::uint16_t, void*) {
    return kLastStandardService;
}

std::int16_t SetResources(LibraryState& lib, std::uint16_t, void* data) {
    if (!data) return kServiceRefused;
    CopyRecordIn(data, lib.resources);
    return kServiceDone;
}

std::int16_t ReserveMemory(LibraryState& lib, std::uint16_t, void* data) {
    if (!data) return kServiceRefused;
    CopyRecordIn(data, lib.reservation);
    return kServiceDone;
}

std::int16_t GetInfo(LibraryState& lib, std::uint16_t, void* data) {
    if (!data) return kServiceRefused;
    lib.negotiated_level = std::min(lib.negotiated_level, lib.own_level);
    LibraryInfo info;
    info.signature_low = VIDSYN_SIGNATURE_LOW;
    info.signature_high = VIDSYN_SIGNATURE_HIGH;
    info.interface_version = kInterfaceVersion;
    info.level = static_cast<std::uint16_t>(0x1000 + (lib.negotiated_level & 0x000F));
    info.first_extended = kFirstExtendedCode;
    info.last_extended = kLastExtendedCode;
    CopyRecordOut(info, data);
    return lib.enabled ? kServiceDone : kServiceNotAvailable;
}

}  // namespace vidsyn::service
