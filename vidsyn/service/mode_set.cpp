// FindMode and SetMode: the road from the driver's wish to a programmed mode. FindMode
// refreshes the monitor's identity (rebuilding the mode table when the monitor changed),
// chooses a row and completes the request; SetMode programs it, widens the line pitch when
// asked, works out whether zoom is possible and tells the registered windows.
#include "vidsyn/config/card_identification.h"
#include "vidsyn/config/mode_table.h"
#include "vidsyn/hardware/line_pitch.h"
#include "vidsyn/hardware/mode_programming.h"
#include "vidsyn/hardware/ports.h"
#include "vidsyn/hardware/register_access.h"
#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/records/caller_records.h"
#include "vidsyn/records/display_profile.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/service/driver_services.h"
#include "vidsyn/service/mode_services.h"
#include "vidsyn/service/notifications.h"

namespace vidsyn::service {

namespace {

constexpr std::uint16_t kTvFirstWidth = 640;
constexpr std::uint16_t kTvFirstHeight = 480;

constexpr std::uint16_t kCardCapsZoom = 0x0001;  // card_caps bit 0: the card can zoom

// Re-identifies the monitor on the monitor output and rebuilds its mode table when the
// monitor's name changed since the last build.
void RefreshMonitor(LibraryState& lib) {
    DisplayProfile& monitor = lib.monitor_profile;
    config::IdentifyCardAndMonitor(lib, monitor);
    if (profile::EqualsIgnoreCase(monitor.monitor_name, lib.last_monitor_name)) return;
    config::BuildModeTable(lib, monitor);
    profile::CopyText(lib.last_monitor_name, monitor.monitor_name, kMonitorNameSize);
}

// Whether the card can magnify the mode just set: it has the capability, its streams
// registers are on, and no magnification is already in use.
bool ZoomPossible(LibraryState& lib) {
    if ((lib.card_caps & kCardCapsZoom) == 0) return false;
    if ((hardware::ReadCrtc(lib, hardware::kCr67) & hardware::kCr67StreamsOn) == 0) return false;
    return (hardware::ReadMmio32(lib, hardware::kMmioStreamsFormat) &
            hardware::kStreamsMagnification) == 0;
}

}  // namespace

// A null request is a caller error: FindMode and SetMode answer it with 2, as for a mode
// that does not fit, and touch nothing.
std::int16_t FindModeRequest(LibraryState& lib, ModeRequest& request) {
    if (!lib.tv_active) RefreshMonitor(lib);
    std::uint16_t width = request.width;
    std::uint16_t height = request.height;
    if (lib.current_mode.width == 0 && lib.tv_active) {
        width = kTvFirstWidth;
        height = kTvFirstHeight;
    }
    int index = FitMode(lib, width, height, request.bpp);
    if (index == kNoRow) return kModeNone;
    const ModeEntry& row = ActiveProfile(lib).modes[index];
    bool other_size = row.width != request.width || row.height != request.height;
    request.width = row.width;
    request.height = row.height;
    request.bpp = row.bpp;
    if (request.virtual_width == 0) request.virtual_width = row.width;
    LineSize line = LineSizeFor(row.bpp, request.virtual_width);
    request.line_bytes = line.line_bytes;
    // The whole video memory is counted here, without the reservation.
    request.lines = static_cast<std::uint16_t>(LinesThatFit(ActiveProfile(lib).card_memory, line));
    return other_size ? kModeOtherSize : kModeExact;
}

std::int16_t SetModeRequest(LibraryState& lib, ModeRequest& request) {
    if (lib.adjust_active) return kModeNone;
    std::int16_t result = FindModeRequest(lib, request);
    if (result == kModeNone) return kModeNone;
    PrepareDepthChange(lib, request);
    DisplayProfile& profile = ActiveProfile(lib);
    if (SetModeBySize(lib, profile, request.width, request.height, request.bpp) != 0)
        return kModeNone;
    if (request.virtual_width != request.width)
        hardware::SetLinePitch(lib, profile, request.virtual_width);
    lib.zoom_active = 0;
    lib.mode_flags = 0;
    if (ZoomPossible(lib)) lib.mode_flags |= kModeFlagZoomPossible;
    lib.current_mode = request;
    NotifyWindows(lib);
    return result;
}

std::int16_t FindMode(LibraryState& lib, std::uint16_t, void* request) {
    if (request == nullptr) return kModeNone;
    ModeRequest record;
    CopyRecordIn(request, record);
    std::int16_t result = FindModeRequest(lib, record);
    if (result != kModeNone) CopyRecordOut(record, request);
    return result;
}

std::int16_t SetMode(LibraryState& lib, std::uint16_t, void* request) {
    if (request == nullptr) return kModeNone;
    ModeRequest record;
    CopyRecordIn(request, record);
    std::int16_t result = SetModeRequest(lib, record);
    if (result != kModeNone) CopyRecordOut(record, request);
    return result;
}

std::int16_t SetModeBySize(LibraryState& lib, DisplayProfile& profile, std::uint16_t width,
                           std::uint16_t height, std::uint16_t bpp) {
    int index = FindModeRow(profile, width, height, bpp);
    if (index == kNoRow) return kNoSuchRow;
    SelectModeRow(profile, index);
    // ProgramMode's result is dropped on purpose: the row is the current mode from here on,
    // whether or not its programming ran to the end. A programming that stopped early (a card
    // file without the mode's scripts, an unknown clock or DAC) leaves the screen dark until a
    // later mode set, and the driver still gets the mode it asked for, so that its state and
    // the library's stay on the same row.
    static_cast<void>(hardware::ProgramMode(lib, profile));
    return 0;
}

void PrepareDepthChange(LibraryState& lib, const ModeRequest& request) {
    DisplayProfile& profile = ActiveProfile(lib);
    if (profile.processor != kDepthChangeProcessor) return;
    if (request.bpp == lib.current_mode.bpp && lib.depth24_reinit == 0) return;
    lib.depth24_reinit = 0;
    if (request.bpp == 24) {
        SetModeBySize(lib, profile, 640, 480, 8);
        hardware::ScreenOff(lib);
        hardware::TimerDelay(lib, kDepth24SettleTicks);
    } else {
        hardware::SetBiosVideoMode(lib, kDepthChangeBiosMode);
        hardware::ScreenOff(lib);
    }
}

}  // namespace vidsyn::service
