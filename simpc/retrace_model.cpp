// The frame timing and the beam position of the simulated card.
#include "simpc/retrace_model.h"

#include <cmath>

#include "simpc/clock_synth.h"
#include "simpc/crtc_timing.h"

namespace simpc {
namespace {

constexpr std::uint8_t kStatusNotDisplaying = 0x01;  // bit 0: outside the displayed area
constexpr std::uint8_t kStatusRetrace = 0x08;        // bit 3: vertical retrace

FrameTiming Fallback() {
    FrameTiming f;
    f.frame_ns = 1e9 / 60.0;
    f.v_total = 525;
    f.v_display = 480;
    f.v_retrace_start = 490;
    f.v_retrace_end = 492;
    f.line_ns = f.frame_ns / f.v_total;
    f.h_display_ns = f.line_ns * 640.0 / 800.0;
    return f;
}

}  // namespace

FrameTiming ComputeFrameTiming(const CardRegisters& card) {
    const ProgrammedClocks clocks = ReadProgrammedClocks(card);
    const CrtcTiming t = DecodeCrtcTiming(card);
    const int dots_per_char = (card.sr[0x01] & 0x01) ? 8 : 9;
    const int h_total_dots = t.h_total_chars * dots_per_char;
    if (!clocks.dot_mhz || *clocks.dot_mhz <= 0 || h_total_dots < 16 || t.v_total < 16 ||
        t.v_retrace_start >= t.v_total)
        return Fallback();
    FrameTiming f;
    f.from_registers = true;
    f.dot_mhz = *clocks.dot_mhz / ((card.sr[0x01] & 0x08) ? 2 : 1);
    f.line_ns = h_total_dots * 1000.0 / f.dot_mhz;
    f.h_display_ns = t.h_display_chars * dots_per_char * 1000.0 / f.dot_mhz;
    f.v_total = t.v_total;
    f.v_display = t.v_display;
    f.v_retrace_start = t.v_retrace_start;
    f.v_retrace_end = t.v_retrace_end;
    f.frame_ns = f.line_ns * f.v_total;
    return f;
}

std::uint8_t InputStatus1(const FrameTiming& frame, std::uint64_t now_ns, bool retrace_comes) {
    const double in_frame = std::fmod(static_cast<double>(now_ns), frame.frame_ns);
    const int line = static_cast<int>(in_frame / frame.line_ns);
    const double in_line = in_frame - line * frame.line_ns;
    std::uint8_t status = 0;
    if (line >= frame.v_display || in_line >= frame.h_display_ns) status |= kStatusNotDisplaying;
    // A retrace that runs past the total wraps to the top of the next frame.
    const bool in_retrace =
        (line >= frame.v_retrace_start && line < frame.v_retrace_end) ||
        (frame.v_retrace_end > frame.v_total && line < frame.v_retrace_end - frame.v_total);
    if (in_retrace && retrace_comes) status |= kStatusRetrace;
    return status;
}

std::uint64_t NextRetraceEdge(const FrameTiming& frame, std::uint64_t now_ns, bool retrace_comes) {
    if (!retrace_comes || frame.frame_ns <= 0) return now_ns;
    const double in_frame = std::fmod(static_cast<double>(now_ns), frame.frame_ns);
    // The retrace's start and end inside the frame; an end past the total wraps.
    const double start = frame.v_retrace_start * frame.line_ns;
    double end = frame.v_retrace_end * frame.line_ns;
    if (frame.v_retrace_end > frame.v_total) end -= frame.frame_ns;
    double next = frame.frame_ns + start;  // the start in the next frame at the latest
    for (double edge : {start, end, end + frame.frame_ns}) {
        if (edge > in_frame && edge < next) next = edge;
    }
    // One nanosecond past the edge, so that a read there sees the new state.
    const double edge_ns = static_cast<double>(now_ns) - in_frame + next;
    return static_cast<std::uint64_t>(std::ceil(edge_ns)) + 1;
}

}  // namespace simpc
