// The published timings an EDID refers to by name: the VESA DMT modes (by their DMT
// identifier) and the established timings, which add a few IBM and Apple modes.
#pragma once

#include <cstdint>
#include <span>

#include "display_standards/timing.h"

namespace display_standards {

struct KnownTiming {
    const char* source;  // "DMT 0x10", "IBM", "Apple"
    int width, height;
    int refresh_hz;  // the nominal refresh the mode is known by
    std::uint32_t pixel_khz;
    int h_fp, h_sync, h_bp;
    int v_fp, v_sync, v_bp;
    bool h_negative, v_negative;
    bool reduced_blanking;
    bool interlaced;  // vertical values per field
};

Timing ToTiming(const KnownTiming& k);

// Every DMT mode the table holds, in the order of their sizes.
std::span<const KnownTiming> DmtTimings();

// The DMT mode a standard timing of that size and nominal refresh names: the one a standard
// timing code stands for; nullptr when no code does (the timing is then worked out by GTF or
// CVT).
const KnownTiming* FindDmtTiming(int width, int height, int refresh_hz);

// The 17 established timings in EDID order: bytes 35 and 36 from bit 7 down, then byte 37
// bit 7. index 0 is 720x400 at 70 Hz.
constexpr int kEstablishedTimingCount = 17;
const KnownTiming& EstablishedTiming(int index);

}  // namespace display_standards
