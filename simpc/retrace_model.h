// Where the simulated card's beam is at a point of virtual time: input status 1.
//
// The model: the picture runs from virtual time 0 without pause. Its frame is the CRT
// timing decoded from the registers (crtc_timing.h) scanned at the dot clock of misc bits 2-3
// (clock_synth.h), with 8 dots per character clock, or 9 while SR01 bit 0 is clear, and the
// dot clock halved while SR01 bit 3 is set. The position inside the frame is virtual time
// modulo the frame period; vertical retrace (bit 3) is on from the start line of the retrace
// to its end line, and bit 0 is on whenever the beam is outside the displayed area
// (horizontally or vertically). When the timing is not known (no clock for the misc setting,
// a total below 16 pixels or lines, a retrace starting past the total), the frame is 60 Hz
// with the proportions of 640 x 480: 525 lines of which 490 to 491 are the retrace and the
// first 480 are shown. The frame is worked out afresh at every read, so a new mode takes
// effect at once. A card without retrace (machine setting retrace=no) never sets bit 3.
#pragma once

#include <cstdint>

#include "simpc/card_registers.h"

namespace simpc {

struct FrameTiming {
    bool from_registers = false;  // false: the 60 Hz fallback
    double dot_mhz = 0;           // 0 for the fallback
    double frame_ns = 0;
    double line_ns = 0;
    double h_display_ns = 0;  // displayed part of a line
    int v_total = 0, v_display = 0, v_retrace_start = 0, v_retrace_end = 0;

    double refresh_hz() const { return 1e9 / frame_ns; }
};

FrameTiming ComputeFrameTiming(const CardRegisters& card);

// Bit 3 (vertical retrace) and bit 0 (not displaying) of input status 1 at now_ns.
std::uint8_t InputStatus1(const FrameTiming& frame, std::uint64_t now_ns, bool retrace_comes);

// The first point of virtual time after now_ns at which bit 3 changes; now_ns when it never
// changes (a card without retrace).
std::uint64_t NextRetraceEdge(const FrameTiming& frame, std::uint64_t now_ns, bool retrace_comes);

}  // namespace simpc
