// libxcvt's CVT timing in TIMING.INI's terms.
#include "tool/exchange/cvt_timing.h"

#include <libxcvt/libxcvt.h>

#include <cstdlib>
#include <memory>

namespace vidsyn_tool {

// Asks libxcvt for a mode and turns its sync positions into the porch and sync widths of an
// ExchangeTiming; a missing mode, a zero total or a fault found by ModelineFault gives nullopt.
std::optional<ExchangeTiming> CvtTiming(int width, int height, int refresh_hz) {
    std::unique_ptr<libxcvt_mode_info, decltype(&std::free)> mode(
        libxcvt_gen_mode_info(width, height, static_cast<float>(refresh_hz), false, false),
        &std::free);
    if (!mode || mode->htotal == 0 || mode->vtotal == 0) return std::nullopt;
    ExchangeTiming t;
    t.h_disp = static_cast<int>(mode->hdisplay);
    // Positions become widths by subtraction: 1920 displayed pixels, sync from 2048 to 2248 and a
    // total of 2576 give porches of 128 and 328 around a sync of 200.
    t.h_fp = mode->hsync_start - t.h_disp;
    t.h_sync = mode->hsync_end - mode->hsync_start;
    t.h_bp = mode->htotal - mode->hsync_end;
    t.h_total = mode->htotal;
    t.v_disp = static_cast<int>(mode->vdisplay);
    t.v_fp = mode->vsync_start - t.v_disp;
    t.v_sync = mode->vsync_end - mode->vsync_start;
    t.v_bp = mode->vtotal - mode->vsync_end;
    t.v_total = mode->vtotal;
    t.h_negative = mode->mode_flags & LIBXCVT_MODE_FLAG_HSYNC_NEGATIVE;
    t.v_negative = mode->mode_flags & LIBXCVT_MODE_FLAG_VSYNC_NEGATIVE;
    t.pixel_khz = static_cast<std::uint32_t>(mode->dot_clock);
    if (!ModelineFault(t).empty()) return std::nullopt;
    return t;
}

}  // namespace vidsyn_tool
