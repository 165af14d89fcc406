// The VESA DMT table (progressive modes and the one interlaced mode the established timings
// name) and the established timings. Porches are given as the DMT lists them with its
// borders counted into the porches, as a modeline writes them.
#include "display_standards/known_timings.h"

#include <cstdlib>

namespace display_standards {

namespace {

constexpr bool P = false;  // positive-going sync
constexpr bool N = true;   // negative-going sync

// clang-format off
const KnownTiming kDmtTimings[] = {
    // source       width height Hz   kHz     h_fp sync  bp  v_fp sync bp  hpol vpol  RB     i
    {"DMT 0x01",  640,  350, 85,  31500,   32,  64,  96,  32,  3,  60, P, N, false, false},
    {"DMT 0x02",  640,  400, 85,  31500,   32,  64,  96,   1,  3,  41, N, P, false, false},
    {"DMT 0x03",  720,  400, 85,  35500,   36,  72, 108,   1,  3,  42, N, P, false, false},
    {"DMT 0x04",  640,  480, 60,  25175,   16,  96,  48,  10,  2,  33, N, N, false, false},
    {"DMT 0x05",  640,  480, 72,  31500,   24,  40, 128,   9,  3,  28, N, N, false, false},
    {"DMT 0x06",  640,  480, 75,  31500,   16,  64, 120,   1,  3,  16, N, N, false, false},
    {"DMT 0x07",  640,  480, 85,  36000,   56,  56,  80,   1,  3,  25, N, N, false, false},
    {"DMT 0x08",  800,  600, 56,  36000,   24,  72, 128,   1,  2,  22, P, P, false, false},
    {"DMT 0x09",  800,  600, 60,  40000,   40, 128,  88,   1,  4,  23, P, P, false, false},
    {"DMT 0x0a",  800,  600, 72,  50000,   56, 120,  64,  37,  6,  23, P, P, false, false},
    {"DMT 0x0b",  800,  600, 75,  49500,   16,  80, 160,   1,  3,  21, P, P, false, false},
    {"DMT 0x0c",  800,  600, 85,  56250,   32,  64, 152,   1,  3,  27, P, P, false, false},
    {"DMT 0x0d",  800,  600, 120, 73250,   48,  32,  80,   3,  4,  29, P, N, true,  false},
    {"DMT 0x0e",  848,  480, 60,  33750,   16, 112, 112,   6,  8,  23, P, P, false, false},
    {"DMT 0x0f", 1024,  768, 43,  44900,    8, 176,  56,   0,  4,  20, P, P, false, true},
    {"DMT 0x10", 1024,  768, 60,  65000,   24, 136, 160,   3,  6,  29, N, N, false, false},
    {"DMT 0x11", 1024,  768, 70,  75000,   24, 136, 144,   3,  6,  29, N, N, false, false},
    {"DMT 0x12", 1024,  768, 75,  78750,   16,  96, 176,   1,  3,  28, P, P, false, false},
    {"DMT 0x13", 1024,  768, 85,  94500,   48,  96, 208,   1,  3,  36, P, P, false, false},
    {"DMT 0x14", 1024,  768, 120, 115500,  48,  32,  80,   3,  4,  38, P, N, true,  false},
    {"DMT 0x15", 1152,  864, 75, 108000,   64, 128, 256,   1,  3,  32, P, P, false, false},
    {"DMT 0x55", 1280,  720, 60,  74250,  110,  40, 220,   5,  5,  20, P, P, false, false},
    {"DMT 0x16", 1280,  768, 60,  68250,   48,  32,  80,   3,  7,  12, P, N, true,  false},
    {"DMT 0x17", 1280,  768, 60,  79500,   64, 128, 192,   3,  7,  20, N, P, false, false},
    {"DMT 0x18", 1280,  768, 75, 102250,   80, 128, 208,   3,  7,  27, N, P, false, false},
    {"DMT 0x19", 1280,  768, 85, 117500,   80, 136, 216,   3,  7,  31, N, P, false, false},
    {"DMT 0x1a", 1280,  768, 120, 140250,  48,  32,  80,   3,  7,  35, P, N, true,  false},
    {"DMT 0x1b", 1280,  800, 60,  71000,   48,  32,  80,   3,  6,  14, P, N, true,  false},
    {"DMT 0x1c", 1280,  800, 60,  83500,   72, 128, 200,   3,  6,  22, N, P, false, false},
    {"DMT 0x1d", 1280,  800, 75, 106500,   80, 128, 208,   3,  6,  29, N, P, false, false},
    {"DMT 0x1e", 1280,  800, 85, 122500,   80, 136, 216,   3,  6,  34, N, P, false, false},
    {"DMT 0x1f", 1280,  800, 120, 146250,  48,  32,  80,   3,  6,  38, P, N, true,  false},
    {"DMT 0x20", 1280,  960, 60, 108000,   96, 112, 312,   1,  3,  36, P, P, false, false},
    {"DMT 0x21", 1280,  960, 85, 148500,   64, 160, 224,   1,  3,  47, P, P, false, false},
    {"DMT 0x22", 1280,  960, 120, 175500,  48,  32,  80,   3,  4,  50, P, N, true,  false},
    {"DMT 0x23", 1280, 1024, 60, 108000,   48, 112, 248,   1,  3,  38, P, P, false, false},
    {"DMT 0x24", 1280, 1024, 75, 135000,   16, 144, 248,   1,  3,  38, P, P, false, false},
    {"DMT 0x25", 1280, 1024, 85, 157500,   64, 160, 224,   1,  3,  44, P, P, false, false},
    {"DMT 0x26", 1280, 1024, 120, 187250,  48,  32,  80,   3,  7,  50, P, N, true,  false},
    {"DMT 0x27", 1360,  768, 60,  85500,   64, 112, 256,   3,  6,  18, P, P, false, false},
    {"DMT 0x28", 1360,  768, 120, 148250,  48,  32,  80,   3,  5,  37, P, N, true,  false},
    {"DMT 0x51", 1366,  768, 60,  85500,   70, 143, 213,   3,  3,  24, P, P, false, false},
    {"DMT 0x56", 1366,  768, 60,  72000,   14,  56,  64,   1,  3,  28, P, P, true,  false},
    {"DMT 0x29", 1400, 1050, 60, 101000,   48,  32,  80,   3,  4,  23, P, N, true,  false},
    {"DMT 0x2a", 1400, 1050, 60, 121750,   88, 144, 232,   3,  4,  32, N, P, false, false},
    {"DMT 0x2b", 1400, 1050, 75, 156000,  104, 144, 248,   3,  4,  42, N, P, false, false},
    {"DMT 0x2c", 1400, 1050, 85, 179500,  104, 152, 256,   3,  4,  48, N, P, false, false},
    {"DMT 0x2d", 1400, 1050, 120, 208000,  48,  32,  80,   3,  4,  55, P, N, true,  false},
    {"DMT 0x2e", 1440,  900, 60,  88750,   48,  32,  80,   3,  6,  17, P, N, true,  false},
    {"DMT 0x2f", 1440,  900, 60, 106500,   80, 152, 232,   3,  6,  25, N, P, false, false},
    {"DMT 0x30", 1440,  900, 75, 136750,   96, 152, 248,   3,  6,  33, N, P, false, false},
    {"DMT 0x31", 1440,  900, 85, 157000,  104, 152, 256,   3,  6,  39, N, P, false, false},
    {"DMT 0x32", 1440,  900, 120, 182750,  48,  32,  80,   3,  6,  44, P, N, true,  false},
    {"DMT 0x53", 1600,  900, 60, 108000,   24,  80,  96,   1,  3,  96, P, P, true,  false},
    {"DMT 0x33", 1600, 1200, 60, 162000,   64, 192, 304,   1,  3,  46, P, P, false, false},
    {"DMT 0x34", 1600, 1200, 65, 175500,   64, 192, 304,   1,  3,  46, P, P, false, false},
    {"DMT 0x35", 1600, 1200, 70, 189000,   64, 192, 304,   1,  3,  46, P, P, false, false},
    {"DMT 0x36", 1600, 1200, 75, 202500,   64, 192, 304,   1,  3,  46, P, P, false, false},
    {"DMT 0x37", 1600, 1200, 85, 229500,   64, 192, 304,   1,  3,  46, P, P, false, false},
    {"DMT 0x38", 1600, 1200, 120, 268250,  48,  32,  80,   3,  4,  64, P, N, true,  false},
    {"DMT 0x39", 1680, 1050, 60, 119000,   48,  32,  80,   3,  6,  21, P, N, true,  false},
    {"DMT 0x3a", 1680, 1050, 60, 146250,  104, 176, 280,   3,  6,  30, N, P, false, false},
    {"DMT 0x3b", 1680, 1050, 75, 187000,  120, 176, 296,   3,  6,  40, N, P, false, false},
    {"DMT 0x3c", 1680, 1050, 85, 214750,  128, 176, 304,   3,  6,  46, N, P, false, false},
    {"DMT 0x3d", 1680, 1050, 120, 245500,  48,  32,  80,   3,  6,  53, P, N, true,  false},
    {"DMT 0x3e", 1792, 1344, 60, 204750,  128, 200, 328,   1,  3,  46, N, P, false, false},
    {"DMT 0x3f", 1792, 1344, 75, 261000,   96, 216, 352,   1,  3,  69, N, P, false, false},
    {"DMT 0x40", 1792, 1344, 120, 333250,  48,  32,  80,   3,  4,  72, P, N, true,  false},
    {"DMT 0x41", 1856, 1392, 60, 218250,   96, 224, 352,   1,  3,  43, N, P, false, false},
    {"DMT 0x42", 1856, 1392, 75, 288000,  128, 224, 352,   1,  3, 104, N, P, false, false},
    {"DMT 0x43", 1856, 1392, 120, 356500,  48,  32,  80,   3,  4,  74, P, N, true,  false},
    {"DMT 0x52", 1920, 1080, 60, 148500,   88,  44, 148,   4,  5,  36, P, P, false, false},
    {"DMT 0x44", 1920, 1200, 60, 154000,   48,  32,  80,   3,  6,  26, P, N, true,  false},
    {"DMT 0x45", 1920, 1200, 60, 193250,  136, 200, 336,   3,  6,  36, N, P, false, false},
    {"DMT 0x46", 1920, 1200, 75, 245250,  136, 208, 344,   3,  6,  46, N, P, false, false},
    {"DMT 0x47", 1920, 1200, 85, 281250,  144, 208, 352,   3,  6,  53, N, P, false, false},
    {"DMT 0x48", 1920, 1200, 120, 317000,  48,  32,  80,   3,  6,  62, P, N, true,  false},
    {"DMT 0x49", 1920, 1440, 60, 234000,  128, 208, 344,   1,  3,  56, N, P, false, false},
    {"DMT 0x4a", 1920, 1440, 75, 297000,  144, 224, 352,   1,  3,  56, N, P, false, false},
    {"DMT 0x4b", 1920, 1440, 120, 380500,  48,  32,  80,   2,  3,  78, P, N, true,  false},
    {"DMT 0x54", 2048, 1152, 60, 162000,   26,  80,  96,   1,  3,  44, P, P, true,  false},
    {"DMT 0x4c", 2560, 1600, 60, 268500,   48,  32,  80,   3,  6,  37, P, N, true,  false},
    {"DMT 0x4d", 2560, 1600, 60, 348500,  192, 280, 472,   3,  6,  49, N, P, false, false},
    {"DMT 0x4e", 2560, 1600, 75, 443250,  208, 280, 488,   3,  6,  63, N, P, false, false},
    {"DMT 0x4f", 2560, 1600, 85, 505250,  208, 280, 488,   3,  6,  73, N, P, false, false},
    {"DMT 0x50", 2560, 1600, 120, 552750,  48,  32,  80,   3,  6,  85, P, N, true,  false},
    {"DMT 0x57", 4096, 2160, 60, 556744,    8,  32,  40,  48,  8,   6, P, N, true,  false},
    {"DMT 0x58", 4096, 2160, 60, 556188,    8,  32,  40,  48,  8,   6, P, N, true,  false},
};

// The established timings that are not DMT modes.
const KnownTiming kIbm720x400at70 =
    {"IBM",       720,  400, 70,  28320,   18, 108,  54,  12,  2,  35, N, P, false, false};
const KnownTiming kIbm720x400at88 =
    {"IBM",       720,  400, 88,  35500,   18, 108,  54,  12,  2,  35, N, P, false, false};
const KnownTiming kApple640x480at67 =
    {"Apple",     640,  480, 67,  30240,   64,  64,  96,   3,  3,  39, N, N, false, false};
const KnownTiming kApple832x624at75 =
    {"Apple",     832,  624, 75,  57284,   32,  64, 224,   1,  3,  39, N, N, false, false};
const KnownTiming kApple1152x870at75 =
    {"Apple",    1152,  870, 75, 100000,   48, 128, 128,   3,  3,  39, P, P, false, false};
// clang-format on

// The DMT mode of that size and nominal refresh without reduced blanking.
const KnownTiming& Dmt(int width, int height, int refresh_hz) {
    for (const KnownTiming& k : kDmtTimings)
        if (k.width == width && k.height == height && k.refresh_hz == refresh_hz &&
            !k.reduced_blanking)
            return k;
    return kDmtTimings[0];  // not reached: every established DMT mode is in the table
}

}  // namespace

Timing ToTiming(const KnownTiming& k) {
    Timing t;
    t.h_disp = k.width, t.h_fp = k.h_fp, t.h_sync = k.h_sync, t.h_bp = k.h_bp;
    t.h_total = k.width + k.h_fp + k.h_sync + k.h_bp;
    t.v_disp = k.height, t.v_fp = k.v_fp, t.v_sync = k.v_sync, t.v_bp = k.v_bp;
    t.v_total = k.height + k.v_fp + k.v_sync + k.v_bp;
    t.h_negative = k.h_negative, t.v_negative = k.v_negative;
    t.pixel_khz = k.pixel_khz;
    return t;
}

std::span<const KnownTiming> DmtTimings() {
    return kDmtTimings;
}

namespace {

// The DMT modes that no standard timing code names (the reduced-blanking ones beside a mode
// of the same size and rate, and the sizes no aspect ratio of a standard timing gives): a
// standard timing of their size and rate is worked out by formula instead.
constexpr int kWithoutStandardCode[] = {0x01, 0x03, 0x08, 0x0d, 0x0e, 0x0f, 0x14, 0x16, 0x17, 0x18,
                                        0x19, 0x1a, 0x1b, 0x1f, 0x22, 0x26, 0x27, 0x28, 0x29, 0x2d,
                                        0x2e, 0x32, 0x38, 0x39, 0x3d, 0x40, 0x43, 0x44, 0x48, 0x4b,
                                        0x4c, 0x4d, 0x4e, 0x4f, 0x50, 0x51, 0x56, 0x57, 0x58};

bool HasStandardCode(const KnownTiming& k) {
    const int id = static_cast<int>(std::strtol(k.source + 4, nullptr, 16));
    for (int without : kWithoutStandardCode)
        if (without == id) return false;
    return true;
}

}  // namespace

const KnownTiming* FindDmtTiming(int width, int height, int refresh_hz) {
    // The DMT gives its 1024x768 at 70 Hz the code of 72 Hz (61h 4Ch); the code of 70 Hz
    // names no DMT mode.
    if (width == 1024 && height == 768 && (refresh_hz == 70 || refresh_hz == 72))
        refresh_hz = refresh_hz == 72 ? 70 : 0;
    for (const KnownTiming& k : kDmtTimings)
        if (k.width == width && k.height == height && k.refresh_hz == refresh_hz &&
            HasStandardCode(k))
            return &k;
    return nullptr;
}

const KnownTiming& EstablishedTiming(int index) {
    static const KnownTiming* const kEstablished[kEstablishedTimingCount] = {
        &kIbm720x400at70,    &kIbm720x400at88,    &Dmt(640, 480, 60),  &kApple640x480at67,
        &Dmt(640, 480, 72),  &Dmt(640, 480, 75),  &Dmt(800, 600, 56),  &Dmt(800, 600, 60),
        &Dmt(800, 600, 72),  &Dmt(800, 600, 75),  &kApple832x624at75,  &Dmt(1024, 768, 43),
        &Dmt(1024, 768, 60), &Dmt(1024, 768, 70), &Dmt(1024, 768, 75), &Dmt(1280, 1024, 75),
        &kApple1152x870at75,
    };
    return *kEstablished[index];
}

}  // namespace display_standards
