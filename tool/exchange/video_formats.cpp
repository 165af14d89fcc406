// The CTA-861 video format table, by VIC.
#include "tool/exchange/video_formats.h"

#include <cstdlib>

namespace vidsyn_tool {

namespace {

constexpr bool P = false;  // positive-going sync
constexpr bool N = true;   // negative-going sync

// clang-format off
const KnownTiming kVideoFormats[] = {
    // source    width height Hz   kHz     h_fp sync  bp  v_fp sync bp  hpol vpol  RB     i
    {"VIC 1",    640,  480, 60,  25175,   16,  96,  48,  10,  2,  33, N, N, false, false},
    {"VIC 4",   1280,  720, 60,  74250,  110,  40, 220,   5,  5,  20, P, P, false, false},
    {"VIC 16",  1920, 1080, 60, 148500,   88,  44, 148,   4,  5,  36, P, P, false, false},
};
// clang-format on

int VicOf(const KnownTiming& k) {
    return std::atoi(k.source + 4);
}

}  // namespace

std::span<const KnownTiming> VideoFormats() {
    return kVideoFormats;
}

const KnownTiming* FindVideoFormat(int vic) {
    for (const KnownTiming& k : kVideoFormats) {
        if (VicOf(k) == vic) return &k;
    }
    return nullptr;
}

}  // namespace vidsyn_tool
