// Dispatch by service code, and the installation of the services at start-up.
#include "vidsyn/service/service_table.h"

#include "vidsyn/records/library_state.h"
#include "vidsyn/service/driver_services.h"
#include "vidsyn/service/info_services.h"

namespace vidsyn::service {

std::int16_t Dispatch(LibraryState& lib, std::uint16_t code, std::uint16_t argument, void* data) {
    ServiceFunction service = nullptr;
    // The first table is indexed by the code itself, the second by its distance from the first
    // extended code: 0x1001 gives index 1, SelectOutput.
    if (code < kStandardServices)
        service = lib.standard_services[code];
    else if (code >= kFirstExtendedCode && code <= kLastExtendedCode)
        service = lib.extended_services[code - kFirstExtendedCode];
    // An entry is empty only before start-up has filled the tables.
    if (!service) return kServiceNotAvailable;
    return service(lib, argument, data);
}

void InstallServices(LibraryState& lib) {
    // Filling comes first, since it would overwrite installed services; codes without a service of
    // their own then still reach a callable function.
    for (auto& entry : lib.standard_services) entry = NotSupported;
    for (auto& entry : lib.extended_services) entry = NotSupported;
    ServiceFunction* standard = lib.standard_services;
    // Each index is the service code callers pass, so the order must match the enum in vidsyn.h;
    // 11, for example, is VIDSYN_SET_POWER_STATE.
    standard[0] = GetLastService;
    standard[1] = Enable;
    standard[2] = SetResources;
    standard[3] = ReserveMemory;
    standard[4] = GetInfo;
    standard[5] = FindMode;
    standard[6] = SetMode;
    standard[7] = LeaveMode;
    standard[8] = RestoreMode;
    standard[11] = SetPowerState;
    lib.extended_services[0] = Zoom;
    lib.extended_services[1] = SelectOutput;
    lib.extended_services[2] = GetModeName;
}

}  // namespace vidsyn::service
