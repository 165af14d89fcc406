// One mode's CRT timing record and its scale factors.
#pragma once

#include <cstdint>

namespace vidsyn {

// Horizontal values in pixels, vertical values in lines; hz in thousandths of a hertz.
struct TimingParams {
    std::int16_t h_total = 0;
    std::int16_t h_disp = 0;
    std::int16_t h_fp = 0;
    std::int16_t h_sync = 0;
    std::int16_t h_sync_delay = 0;
    std::int16_t h_bp = 0;
    std::int16_t h_sync_pol = 0;  // 1: negative-going horizontal sync
    std::int16_t v_total = 0;
    std::int16_t v_disp = 0;
    std::int16_t v_fp = 0;
    std::int16_t v_sync = 0;
    std::int16_t v_bp = 0;
    std::int16_t v_sync_pol = 0;  // 1: negative-going vertical sync
    std::int16_t disp_skew = 0;
    std::int16_t hor_skew = 0;
    std::uint32_t hz = 0;  // nominal vertical refresh, thousandths of a hertz
};

// Factors applied when the record is turned into register values; each 1 when not given.
struct TimingScale {
    std::uint16_t v_mul = 1;
    std::uint16_t v_div = 1;
    std::uint16_t h_mul = 1;
    std::uint16_t h_div = 1;
};

}  // namespace vidsyn
