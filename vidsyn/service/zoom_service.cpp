// Zoom: the card's streams registers magnify the picture by 2 through one register bit, and
// the driver then works with half the mode's width and height.
#include "vidsyn/hardware/ports.h"
#include "vidsyn/hardware/register_access.h"
#include "vidsyn/records/caller_records.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/service/driver_services.h"
#include "vidsyn/service/info_services.h"
#include "vidsyn/service/mode_services.h"

namespace vidsyn::service {

namespace {

// The mode as the driver sees it with zoom on or off.
void DescribeZoom(const LibraryState& lib, bool on, ModeRequest& mode, ZoomRequest& record) {
    mode = lib.current_mode;
    if (on) {
        mode.width = static_cast<std::uint16_t>(mode.width / 2);
        mode.height = static_cast<std::uint16_t>(mode.height / 2);
    }
    record.state = on ? 1 : 0;
    record.magnification = on ? 2 : 1;
}

std::int16_t ZoomRecord(LibraryState& lib, std::uint16_t flags, ModeRequest& mode,
                        ZoomRequest& record) {
    DescribeZoom(lib, lib.zoom_active != 0, mode, record);
    if (flags & VIDSYN_ZOOM_QUERY_STATE) return record.state;
    if (flags & VIDSYN_ZOOM_QUERY_CAPABILITY) return 1;
    if ((lib.mode_flags & kModeFlagZoomPossible) == 0 || lib.adjust_active) return kServiceRefused;
    bool on = (flags & VIDSYN_ZOOM_ON) != 0;
    bool report_only = (flags & VIDSYN_REPORT_ONLY) != 0;
    if (on == (lib.zoom_active != 0) && !report_only) return kServiceRefused;
    DescribeZoom(lib, on, mode, record);
    if (!report_only) SetZoomHardware(lib, on ? 1 : 0);
    return kServiceDone;
}

}  // namespace

std::int16_t SetZoomHardware(LibraryState& lib, std::uint16_t on) {
    if ((lib.mode_flags & kModeFlagZoomPossible) == 0) return 1;
    std::uint32_t value = hardware::ReadMmio32(lib, hardware::kMmioStreamsFormat);
    if (on) {
        hardware::WriteMmio32(lib, hardware::kMmioStreamsFormat, value | hardware::kStreamsZoomBit);
        lib.zoom_active = 1;
    } else {
        hardware::WriteMmio32(lib, hardware::kMmioStreamsFormat,
                              value & hardware::kStreamsZoomOffKeep);
        lib.zoom_active = 0;
    }
    return 0;
}

// A ZoomRequest whose mode pointer is null is a caller error: it is refused with 2 and
// nothing is written or switched. A null record is allowed and stands for a private one.
std::int16_t Zoom(LibraryState& lib, std::uint16_t flags, void* request) {
    if (lib.enabled == 0) return kServiceNotAvailable;
    ZoomRequest record{};
    ModeRequest mode{};
    if (request != nullptr) {
        CopyRecordIn(request, record);
        if (record.mode == nullptr) return kServiceRefused;
    }
    std::int16_t result = ZoomRecord(lib, flags, mode, record);
    if (request != nullptr) {
        CopyRecordOut(mode, record.mode);
        CopyRecordOut(record, request);
    }
    return result;
}

}  // namespace vidsyn::service
