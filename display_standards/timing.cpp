// The frequencies of a timing, from its pixel clock and totals.
#include "display_standards/timing.h"

namespace display_standards {

std::uint32_t RefreshMillihertz(const Timing& t) {
    const std::uint64_t frame = static_cast<std::uint64_t>(t.h_total) * t.v_total;
    if (t.h_total <= 0 || t.v_total <= 0) return 0;
    return static_cast<std::uint32_t>((std::uint64_t{t.pixel_khz} * 1000000 + frame / 2) / frame);
}

std::uint32_t LineFrequencyHz(const Timing& t) {
    if (t.h_total <= 0) return 0;
    const auto total = static_cast<std::uint64_t>(t.h_total);
    return static_cast<std::uint32_t>((std::uint64_t{t.pixel_khz} * 1000 + total / 2) / total);
}

}  // namespace display_standards
