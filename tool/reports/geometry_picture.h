// A picture of a mode's display geometry: the raster of one frame (total, visible area, front
// porch, sync and back porch in both directions, to scale) and where the visible picture lands
// on the screen, drawn as an SVG document and as a small text diagram for the terminal.
//
// The screen view models the monitor's sweep: the beam flies back during sync, so the screen
// spans the rest of each line (back porch, visible pixels, front porch) and of each frame. A
// shorter total therefore widens the picture, and more back porch moves it right (down).
#pragma once

#include <cstdint>
#include <string>

#include "vidsyn/records/timing_params.h"

namespace vidsyn_tool {

// One direction of a raster, in pixels or lines. The back porch is what the total leaves
// after display, front porch and sync, which is what the card produces.
struct RasterSpan {
    int total = 0;
    int display = 0;
    int front_porch = 0;
    int sync = 0;
    int back_porch() const { return total - display - front_porch - sync; }
};

struct RasterGeometry {
    RasterSpan horizontal;
    RasterSpan vertical;
    std::uint32_t h_freq_hz = 0;    // 0: no pixel clock known
    std::uint32_t refresh_mhz = 0;  // thousandths of a hertz
};

RasterGeometry GeometryOf(const vidsyn::TimingParams& timing, std::uint32_t h_freq_hz);

struct PictureInput {
    std::string mode_name;    // "640,480,8"
    RasterGeometry base;      // the mode's timing without any adjustment
    RasterGeometry shown;     // the timing in force (or being adjusted)
    std::string shown_label;  // what shown is: "open adjustment", "stored adjustment", ...
    std::string note;         // one more line under the title, or empty
    std::uint32_t pixel_clock_khz = 0;
};

// Whether shown differs from base (then both are drawn).
bool HasAdjustment(const PictureInput& input);

// A complete SVG document.
std::string RenderPictureSvg(const PictureInput& input);

// A diagram of about 64 x 16 characters with the numbers of both directions underneath.
std::string RenderPictureText(const PictureInput& input);

}  // namespace vidsyn_tool
