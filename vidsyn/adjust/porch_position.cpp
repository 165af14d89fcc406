// The picture's position as the back porch's share of the free blanking.
#include "vidsyn/adjust/porch_position.h"

namespace vidsyn::adjust {

namespace {

std::int32_t Unsigned(std::int16_t field) {
    return static_cast<std::uint16_t>(field);
}

// The blanking left over by display and sync, minus the one pixel (line) each porch keeps.
std::int32_t PorchSpan(const TimingParams& t, bool vertical) {
    if (vertical) return Unsigned(t.v_total) - Unsigned(t.v_disp) - Unsigned(t.v_sync) - 2;
    return Unsigned(t.h_total) - Unsigned(t.h_disp) - Unsigned(t.h_sync) - 2;
}

}  // namespace

std::uint16_t PorchPercent(const TimingParams& timing, bool vertical) {
    const std::int32_t span = PorchSpan(timing, vertical);
    if (span == 0) return 0;
    const std::int32_t back_porch = Unsigned(vertical ? timing.v_bp : timing.h_bp);
    return static_cast<std::uint16_t>(((back_porch - 1) * 100 / span) & 0xFFFF);
}

void SetPorchPercent(TimingParams& timing, std::uint16_t percent, bool vertical) {
    const std::int32_t span = PorchSpan(timing, vertical);
    // The product is formed in 64 bits: a remembered percentage of an odd timing can be any
    // 16-bit value, and span x percent must not overflow.
    const auto back_porch =
        static_cast<std::int16_t>(static_cast<std::int64_t>(span) * percent / 100 + 1);
    if (vertical) {
        timing.v_bp = back_porch;
        timing.v_fp =
            static_cast<std::int16_t>(timing.v_total - timing.v_disp - timing.v_sync - back_porch);
    } else {
        timing.h_bp = back_porch;
        timing.h_fp =
            static_cast<std::int16_t>(timing.h_total - timing.h_disp - timing.h_sync - back_porch);
    }
}

}  // namespace vidsyn::adjust
