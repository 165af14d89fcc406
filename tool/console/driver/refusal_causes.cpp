// The causes of the driver services' refusals, in the order in which each service checks
// them: the first that applies is the one that decided the result.
#include "tool/console/driver/refusal_causes.h"

#include <cstring>

#include "vidsyn/records/display_profile.h"
#include "vidsyn/vidsyn.h"

namespace vidsyn_tool {

namespace {

const char kNotEnabled[] = "the driver has not called enable yet";
const char kAdjustmentOpen[] = "an adjustment is open (adjust end --close ends it)";

// Why no row of the active table fits a request of the depth: the table has none of that
// depth, or none of them fits in the video memory left after the reservation.
std::string NoModeOfDepth(const vidsyn::LibraryState& lib, bool tv, std::uint16_t bpp) {
    const vidsyn::DisplayProfile& profile = tv ? lib.tv_profile : lib.monitor_profile;
    const int rows = vidsyn::ModeRowCount(profile);
    bool any = false;
    for (int i = 0; i < rows; ++i) any = any || profile.modes[i].bpp == bpp;
    const std::string depth = std::to_string(bpp) + " bits per pixel";
    const std::string table = tv ? "the TV output's table" : "the monitor's table";
    if (!any) return table + " has no mode of " + depth;
    return "no mode of " + depth + " in " + table +
           " fits in the video memory (less the memory reserved)";
}

// Copies the record out, since the caller's bytes need not be aligned for a ModeRequest; a whole
// ModeRequest must be readable there.
std::uint16_t DepthOf(const void* record) {
    ModeRequest request;
    std::memcpy(&request, record, sizeof request);
    return request.bpp;
}

// Names a cause without testing whether the search would succeed, so its text applies only once
// the result turns out to be a refusal.
std::string ModeSearchCause(const vidsyn::LibraryState& lib, std::uint16_t code,
                            const void* record) {
    const char* service = code == VIDSYN_FIND_MODE ? "FindMode" : "SetMode";
    if (!record) return std::string("no record was given (") + service + " needs a ModeRequest)";
    // Only SetMode is held back by an open adjustment; FindMode goes straight on to the table.
    if (code == VIDSYN_SET_MODE && lib.adjust_active) return kAdjustmentOpen;
    return NoModeOfDepth(lib, lib.tv_active, DepthOf(record));
}

std::string RestoreCause(const vidsyn::LibraryState& lib) {
    if (lib.adjust_active) return kAdjustmentOpen;
    // Restoring takes no depth from the caller but uses that of the current mode, so a zero width
    // or depth means there is nothing to restore.
    if (lib.current_mode.width == 0 || lib.current_mode.bpp == 0)
        return "no mode has been set yet (set one first)";
    return NoModeOfDepth(lib, lib.tv_active, lib.current_mode.bpp);
}

std::string ZoomCause(const vidsyn::LibraryState& lib, std::uint16_t flags, const void* record) {
    if (!lib.enabled) return kNotEnabled;
    // A missing record is no cause in itself; only a record whose mode pointer is null is refused
    // here.
    if (record) {
        ZoomRequest request;
        std::memcpy(&request, record, sizeof request);
        if (!request.mode) return "the ZoomRequest names no mode buffer";
    }
    // Queries stop here: the causes below concern switching the zoom, not asking about it.
    if (flags & (VIDSYN_ZOOM_QUERY_STATE | VIDSYN_ZOOM_QUERY_CAPABILITY)) return "";
    if (!(lib.mode_flags & 1))
        return "the current mode cannot be zoomed (set a mode the card's streams registers "
               "show, such as a 24-bit one)";
    if (lib.adjust_active) return kAdjustmentOpen;
    // Both sides are reduced to true or false before they are compared, as the flag's bit need not
    // have the value 1. Asking for on while zoom_active is set gives true on both sides, so zoom
    // is already on. A report-only call skips this test.
    if (!(flags & VIDSYN_REPORT_ONLY) && ((flags & VIDSYN_ZOOM_ON) != 0) == (lib.zoom_active != 0))
        return std::string("zoom is already ") + (lib.zoom_active ? "on" : "off");
    return "";
}

std::string OutputCause(const vidsyn::LibraryState& lib, std::uint16_t flags) {
    if (!lib.enabled) return kNotEnabled;
    // Checked before the query flag, so even a query gets this cause when the TV table is empty.
    if (lib.tv_profile.mode_count == 0) return "the card has no TV output (its TV table is empty)";
    if (flags & VIDSYN_OUTPUT_QUERY) return "";
    if (lib.adjust_active) return kAdjustmentOpen;
    const bool to_tv = (flags & VIDSYN_OUTPUT_TV) != 0;
    if (!(flags & VIDSYN_REPORT_ONLY) && to_tv == (lib.tv_active != 0))
        return std::string("the output is already the ") + (lib.tv_active ? "TV" : "monitor");
    // The current depth is looked up in the table of the output asked for: going from the monitor
    // to the TV at 24 bits looks for 24-bit rows in the TV table.
    return NoModeOfDepth(lib, to_tv, lib.current_mode.bpp);
}

}  // namespace

std::string RefusalCause(const vidsyn::LibraryState& lib, std::uint16_t code,
                         std::uint16_t argument, const void* record) {
    switch (code) {
        case VIDSYN_SET_RESOURCES:
            return record ? ""
                          : "no record was given (SetResources reads a 16-byte DriverResources)";
        case VIDSYN_RESERVE_MEMORY:
            return record ? ""
                          : "no record was given (ReserveMemory reads an 8-byte MemoryReservation)";
        case VIDSYN_GET_INFO:
            // The record is checked first: without one, GetInfo refuses even when enabled.
            if (!record) return "no record was given (GetInfo fills a 12-byte LibraryInfo)";
            return lib.enabled ? "" : kNotEnabled;
        case VIDSYN_FIND_MODE:
        case VIDSYN_SET_MODE:
            return ModeSearchCause(lib, code, record);
        case VIDSYN_RESTORE_MODE:
            return RestoreCause(lib);
        case VIDSYN_SET_POWER_STATE:
            return "power state " + std::to_string(argument) + " is none of 0, 1, 2, 3 and 0x8000";
        case VIDSYN_ZOOM:
            return ZoomCause(lib, argument, record);
        case VIDSYN_SELECT_OUTPUT:
            return OutputCause(lib, argument);
        case VIDSYN_GET_MODE_NAME:
            if (!lib.enabled) return kNotEnabled;
            return record ? "" : "no buffer was given (GetModeName fills 40 bytes)";
        case 9:
        case 10:
            return "codes 9 and 10 have no service";
        case VIDSYN_GET_LAST_SERVICE:
        case VIDSYN_ENABLE:
        case VIDSYN_LEAVE_MODE:
            return "";
        default:
            return "no service has this code (0 to 11 and 0x1000 to 0x1002 have one)";
    }
}

}  // namespace vidsyn_tool
