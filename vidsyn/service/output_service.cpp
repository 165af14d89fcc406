// SelectOutput: switching the active profile between the monitor and the TV output, with the
// nearest mode each offers, and the monitor mode kept for the way back.
#include "vidsyn/config/card_identification.h"
#include "vidsyn/config/mode_table.h"
#include "vidsyn/config/monitor_detection.h"
#include "vidsyn/records/caller_records.h"
#include "vidsyn/records/display_profile.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/service/driver_services.h"
#include "vidsyn/service/info_services.h"
#include "vidsyn/service/mode_services.h"

namespace vidsyn::service {

namespace {

// The TV norm may have been changed in the system since the TV table was built.
void RefreshTvNorm(LibraryState& lib) {
    DisplayProfile& tv = lib.tv_profile;
    std::uint16_t norm = config::ReadTvNorm(lib);
    if (norm == tv.tv_norm) return;
    tv.tv_norm = norm;
    config::ReadTvMonitorName(lib, tv, tv.monitor_name, kMonitorNameSize);
    config::BuildModeTable(lib, tv);
}

std::int16_t SwitchToTv(LibraryState& lib, bool report_only, ModeRequest& request) {
    bool previous_tv = lib.tv_active;
    if (previous_tv && !report_only) return kServiceRefused;
    // FindModeRequest reads this flag, so it is set before the search: the monitor refresh is
    // skipped, and 640 x 480 is tried when no mode has been set yet. A failed search or a mere
    // report puts the old value back.
    lib.tv_active = true;
    if (FindModeRequest(lib, request) == kModeNone) {
        lib.tv_active = previous_tv;
        return kServiceRefused;
    }
    if (report_only) {
        lib.tv_active = previous_tv;
        return kServiceDone;
    }
    // The copy must precede SetModeRequest, which overwrites current_mode on success.
    lib.saved_monitor_mode = lib.current_mode;
    SetModeRequest(lib, request);
    // Set last because a successful SetModeRequest clears mode_flags.
    lib.mode_flags |= kModeFlagMonitorModeSaved;
    return kServiceDone;
}

std::int16_t SwitchToMonitor(LibraryState& lib, bool report_only, ModeRequest& request) {
    bool previous_tv = lib.tv_active;
    if (!previous_tv && !report_only) return kServiceRefused;
    // The saved size and depth come back, but the line width stays that of the current mode: saved
    // 800 x 600 with a current virtual width of 1024 asks for 800 x 600 on 1024-pixel lines.
    if (lib.mode_flags & kModeFlagMonitorModeSaved) {
        std::uint16_t virtual_width = lib.current_mode.virtual_width;
        request = lib.saved_monitor_mode;
        request.virtual_width = virtual_width;
    }
    // Cleared before either call below, so that FindModeRequest identifies the monitor again
    // before it chooses a row.
    lib.tv_active = false;
    if (!report_only) {
        SetModeRequest(lib, request);
        return kServiceDone;
    }
    FindModeRequest(lib, request);
    lib.tv_active = previous_tv;
    return kServiceDone;
}

}  // namespace

std::int16_t SelectOutput(LibraryState& lib, std::uint16_t flags, void* data) {
    if (lib.enabled == 0 || lib.tv_profile.mode_count == 0) return kServiceNotAvailable;
    // A working copy: reports and refusals change the caller's record without touching
    // current_mode.
    ModeRequest request = lib.current_mode;
    std::int16_t result;
    if (flags & VIDSYN_OUTPUT_QUERY) {
        result = lib.tv_active ? 1 : 0;
    } else {
        if (!lib.tv_active) RefreshTvNorm(lib);
        if (lib.adjust_active) {
            result = kServiceRefused;
        } else {
            bool report_only = (flags & VIDSYN_REPORT_ONLY) != 0;
            result = (flags & VIDSYN_OUTPUT_TV) ? SwitchToTv(lib, report_only, request)
                                                : SwitchToMonitor(lib, report_only, request);
        }
    }
    if (data != nullptr) CopyRecordOut(request, data);
    return result;
}

}  // namespace vidsyn::service
