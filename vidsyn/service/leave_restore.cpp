// Leaving the accelerated mode when the driver gives the screen up, setting the last mode
// again afterwards (zoom included), and the current mode's name.
#include <cstring>

#include "vidsyn/hardware/mode_programming.h"
#include "vidsyn/records/caller_records.h"
#include "vidsyn/records/display_profile.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/service/driver_services.h"
#include "vidsyn/service/info_services.h"
#include "vidsyn/service/mode_services.h"

namespace vidsyn::service {

std::int16_t LeaveMode(LibraryState& lib, std::uint16_t, void*) {
    hardware::LeaveEnhancedMode(lib, lib.monitor_profile);
    if (lib.current_mode.bpp == 24) lib.depth24_reinit = 1;
    // zoom_active stays as it is, so that RestoreMode can switch zoom on again.
    return kServiceDone;
}

std::int16_t RestoreMode(LibraryState& lib, std::uint16_t, void* data) {
    bool was_zoomed = lib.zoom_active != 0;
    if (lib.current_mode.bpp == 24) lib.depth24_reinit = 1;
    ModeRequest request = lib.current_mode;
    std::int16_t result = SetModeRequest(lib, request);
    if (result >= kModeNone) return result;
    ModeRequest answer = lib.current_mode;
    if (was_zoomed) {
        SetZoomHardware(lib, 1);
        answer.width = static_cast<std::uint16_t>(answer.width / 2);
        answer.height = static_cast<std::uint16_t>(answer.height / 2);
    }
    if (data != nullptr) CopyRecordOut(answer, data);
    return result;
}

// A null buffer is a caller error: it is refused with 2 and nothing is written. A current
// row outside the table (which no mode set leaves) is refused the same way.
std::int16_t GetModeName(LibraryState& lib, std::uint16_t, void* buffer) {
    if (lib.enabled == 0) return kServiceNotAvailable;
    const DisplayProfile& profile = ActiveProfile(lib);
    const ModeEntry* row = CurrentModeRow(profile);
    if (buffer == nullptr || row == nullptr) return kServiceRefused;
    std::memcpy(buffer, row->name, kModeNameSize);
    return kServiceDone;
}

}  // namespace vidsyn::service
