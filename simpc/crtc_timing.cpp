// Decoding the CRT controller's split timing fields.
#include "simpc/crtc_timing.h"

namespace simpc {
namespace {

// Moves one register bit to its place in a wider field: Bit(0x20, 5, 9) is 512.
int Bit(std::uint8_t value, int bit, int to) {
    return ((value >> bit) & 1) << to;
}

}  // namespace

CrtcTiming DecodeCrtcTiming(const CardRegisters& card) {
    const auto& cr = card.cr;
    CrtcTiming t;
    t.h_total_chars = cr[0x00] + Bit(cr[0x5D], 0, 8) + 5;
    t.h_display_chars = cr[0x01] + Bit(cr[0x5D], 1, 8) + 1;
    t.h_blank_start_chars = cr[0x02] + Bit(cr[0x5D], 2, 8);
    t.h_retrace_start_chars = cr[0x04] + Bit(cr[0x5D], 4, 8);
    // CR05 gives only the low five bits of the end, so the masked difference is the distance to
    // the next match, even when the subtraction goes negative: start 82 with CR05 bits of 30 gives
    // -52, masked to 12, and the retrace ends at 94.
    int h_width = ((cr[0x05] & 0x1F) - t.h_retrace_start_chars) & 0x1F;
    // Equal low bits mean a full turn of 32 characters, not an empty retrace.
    if (h_width == 0) h_width = 32;
    if (cr[0x5D] & 0x20) h_width += 32;
    t.h_retrace_end_chars = t.h_retrace_start_chars + h_width;

    t.v_total = cr[0x06] + Bit(cr[0x07], 0, 8) + Bit(cr[0x07], 5, 9) + Bit(cr[0x5E], 0, 10) + 2;
    t.v_display = cr[0x12] + Bit(cr[0x07], 1, 8) + Bit(cr[0x07], 6, 9) + Bit(cr[0x5E], 1, 10) + 1;
    t.v_blank_start = cr[0x15] + Bit(cr[0x07], 3, 8) + Bit(cr[0x09], 5, 9) + Bit(cr[0x5E], 2, 10);
    t.v_retrace_start = cr[0x10] + Bit(cr[0x07], 2, 8) + Bit(cr[0x07], 7, 9) + Bit(cr[0x5E], 4, 10);
    // The same step modulo 16: start 490 with CR11 bits of 12 gives a width of 2. It has to come
    // before the doubling below, since CR11 is matched against undoubled line numbers.
    int v_width = ((cr[0x11] & 0x0F) - t.v_retrace_start) & 0x0F;
    if (v_width == 0) v_width = 16;
    t.v_retrace_end = t.v_retrace_start + v_width;
    if (cr[0x17] & 0x04) {  // CR17 bit 2: the line counter advances every second line
        t.v_total *= 2;
        t.v_display *= 2;
        t.v_blank_start *= 2;
        t.v_retrace_start *= 2;
        t.v_retrace_end *= 2;
    }
    return t;
}

// Vertical figures print as decoded, with any doubling already in them; the blank starts are left
// out.
std::string CrtcTiming::Describe() const {
    return "CR00..CR18 encode " + std::to_string(h_total_px()) + " x " + std::to_string(v_total) +
           " total, " + std::to_string(h_display_px()) + " x " + std::to_string(v_display) +
           " shown, h retrace " + std::to_string(h_retrace_start_px()) + "-" +
           std::to_string(h_retrace_end_px()) + ", v retrace " + std::to_string(v_retrace_start) +
           "-" + std::to_string(v_retrace_end);
}

}  // namespace simpc
