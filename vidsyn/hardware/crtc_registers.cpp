// CRT controller register computation: timing in pixels and lines becomes character clocks
// and scaled line counts, then register bytes with their overflow bits.
#include "vidsyn/hardware/crtc_registers.h"

#include "vidsyn/hardware/ports.h"
#include "vidsyn/hardware/register_access.h"
#include "vidsyn/records/system_calls.h"

namespace vidsyn::hardware {

namespace {

using u16 = std::uint16_t;

constexpr u16 kMaxHorizontal = 511;  // widest horizontal value, character clocks
constexpr u16 kMaxVertical = 2047;   // widest vertical value, lines

u16 U(std::int32_t value) {
    return static_cast<u16>(value);
}
u16 Divisor(u16 div) {
    return div == 0 ? 1 : div;
}

// Character clocks of a horizontal pixel count, scaled.
u16 HorizontalClocks(u16 pixels, const TimingScale& scale) {
    return U(U((pixels >> 3) * scale.h_mul) / Divisor(scale.h_div));
}

u16 VerticalLines(u16 lines, const TimingScale& scale) {
    return U(U(lines * scale.v_mul) / Divisor(scale.v_div));
}

u16 Clamp(u16 value, u16 limit) {
    return value < limit ? value : limit;
}

// Bit n of value moved to bit to.
std::uint8_t Bit(u16 value, int n, int to) {
    return static_cast<std::uint8_t>(((value >> n) & 1) << to);
}

std::uint8_t Low(u16 value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

struct CrtcValues {
    u16 ht, hd, hrs, hre, vt, vde, vbl, vrs, vre, fifo;
};

CrtcValues ComputeValues(const TimingParams& t, const TimingScale& s) {
    CrtcValues v;
    const u16 h_total = U(t.h_total), h_disp = U(t.h_disp);
    const u16 sync_start = U(h_disp + t.h_fp + t.h_sync_delay);
    v.ht = Clamp(U(HorizontalClocks(h_total, s) - 5), kMaxHorizontal);
    v.hd = Clamp(HorizontalClocks(h_disp, s), kMaxHorizontal);
    v.hrs = Clamp(HorizontalClocks(sync_start, s), kMaxHorizontal);
    v.hre = HorizontalClocks(U(sync_start + t.h_sync), s);
    v.vt = Clamp(VerticalLines(U(t.v_total - 2), s), kMaxVertical);
    v.vde = Clamp(VerticalLines(U(t.v_disp - 1), s), kMaxVertical);
    v.vbl = VerticalLines(U(t.v_fp + t.v_sync + t.v_bp), s);
    v.vrs = VerticalLines(U(t.v_disp + t.v_fp), s);
    v.vre = VerticalLines(U(t.v_disp + t.v_fp + t.v_sync), s);
    const u16 fifo_clocks = U((U(h_total - h_disp) >> 4) + (h_disp >> 3));
    v.fifo = U(U(fifo_clocks * s.h_mul) / Divisor(s.h_div) + 2);
    return v;
}

}  // namespace

void ComputeCrtcRegisters(const TimingParams& timing, CrtcRegisterSet& r,
                          const TimingScale& scale) {
    const CrtcValues v = ComputeValues(timing, scale);
    const u16 hd_end = U(v.hd - 1);
    r.cr00 = Low(v.ht);
    r.cr01 = Low(hd_end);
    r.cr02 = Low(v.hd);
    // Blanking ends at the total: bits 0-4 here, bit 5 in CR05 bit 7.
    r.cr03 = static_cast<std::uint8_t>((v.ht & kCr03BlankEndBits) | ((timing.disp_skew & 3) << 5));
    r.cr04 = Low(v.hrs);
    r.cr05 = static_cast<std::uint8_t>((v.hre & kCr05RetraceEndBits) |
                                       ((timing.hor_skew & 3) << 5) | Bit(v.ht, 5, 7));
    r.cr06 = Low(v.vt);
    r.cr07 = static_cast<std::uint8_t>(Bit(v.vt, 8, 0) | Bit(v.vde, 8, 1) | Bit(v.vrs, 8, 2) |
                                       Bit(v.vde, 8, 3) | kCr07LineCompare8 | Bit(v.vt, 9, 5) |
                                       Bit(v.vde, 9, 6) | Bit(v.vrs, 9, 7));
    // Scan lines are not doubled (bits 0-4 and 7 clear).
    r.cr09 = static_cast<std::uint8_t>(Bit(v.vde, 9, 5) | kCr09LineCompare9);
    r.cr08 = 0x00;
    r.cr10 = Low(v.vrs);
    r.cr11 = static_cast<std::uint8_t>(v.vre & kCr11RetraceEndBits);
    r.cr12 = Low(v.vde);
    r.cr14 = 0x00;
    r.cr15 = Low(v.vde);  // vertical blanking starts at the display end
    r.cr16 = Low(U(v.vbl + v.vde - 1));
    r.cr17 = scale.v_div == 2 ? kCr17Normal | kCr17CountByTwo : kCr17Normal;
    r.cr18 = kCr18NoCompare;
    const bool wide_retrace = U(v.hre - v.hrs) > 32;
    r.cr5d = static_cast<std::uint8_t>(Bit(v.ht, 8, 0) | Bit(hd_end, 8, 1) | Bit(v.hd, 8, 2) |
                                       Bit(v.hrs, 8, 4) | (wide_retrace ? kCr5DWideRetrace : 0) |
                                       Bit(v.fifo, 8, 6));
    // Bit 10 of each vertical value goes to its own place: the total to bit 0, the display
    // end to bit 1, the blanking start (the display end again) to bit 2, the retrace start
    // to bit 4. The display end's bit 10 is not folded into bit 0 with the total's: every
    // mode whose display end reaches 1024 lines has a total that does too, so bit 0 is the
    // same either way, while a display end of 1024 lines or more needs bit 1 to be read back.
    r.cr5e = static_cast<std::uint8_t>(Bit(v.vt, 10, 0) | Bit(v.vde, 10, 1) | Bit(v.vde, 10, 2) |
                                       Bit(v.vrs, 10, 4));
    r.cr3b = Low(v.fifo);
}

void WriteCrtcRegisters(LibraryState& lib, const CrtcRegisterSet& r) {
    struct IndexedValue {
        std::uint8_t index;
        std::uint8_t value;
    };
    const IndexedValue standard[] = {
        {kCr00HorizontalTotal, r.cr00},
        {kCr01HorizontalDisplayEnd, r.cr01},
        {kCr02HorizontalBlankStart, r.cr02},
        {kCr03HorizontalBlankEnd, r.cr03},
        {kCr04HorizontalRetraceStart, r.cr04},
        {kCr05HorizontalRetraceEnd, r.cr05},
        {kCr06VerticalTotal, r.cr06},
        {kCr07Overflow, r.cr07},
        {kCr08PresetRowScan, r.cr08},
        {kCr09MaximumScanLine, r.cr09},
        {kCr10VerticalRetraceStart, r.cr10},
        {kCr11RetraceEnd, r.cr11},
        {kCr12VerticalDisplayEnd, r.cr12},
        {kCr14UnderlineLocation, r.cr14},
        {kCr15VerticalBlankStart, r.cr15},
        {kCr16VerticalBlankEnd, r.cr16},
        {kCr17ModeControl, r.cr17},
        {kCr18LineCompare, r.cr18},
    };
    for (const IndexedValue& entry : standard) WriteCrtc(lib, entry.index, entry.value);
    TimerDelay(lib, 1);
    WriteCrtc(lib, kCr5DHorizontalOverflow, r.cr5d);
    TimerDelay(lib, 1);
    WriteCrtc(lib, kCr5EVerticalOverflow, r.cr5e);
    TimerDelay(lib, 1);
    WriteCrtc(lib, kCr3BBlankPosition, r.cr3b);
}

void SetSyncPolarity(LibraryState& lib, const TimingParams& timing) {
    const std::uint8_t misc = sys::InByte(lib, kMiscOutputRead);
    const u16 polarity = U((timing.v_sync_pol * 2 + timing.h_sync_pol) << kMiscSyncPolarityShift);
    sys::OutByte(lib, kMiscOutputWrite,
                 static_cast<std::uint8_t>((misc & ~kMiscSyncPolarity) | polarity));
}

}  // namespace vidsyn::hardware
