// Mode lookup and mode set: the fitting rule over the active profile's mode table, the
// selection of a table row, the mode set by size, the depth-change preparation of one
// graphics processor, and the zoom register. The services themselves (Enable, FindMode, SetMode)
// are declared in driver_services.h.
#pragma once

#include <cstdint>

#include "vidsyn/vidsyn.h"

namespace vidsyn {
struct LibraryState;
struct DisplayProfile;
}  // namespace vidsyn

namespace vidsyn::service {

// Result codes of the mode services.
constexpr std::int16_t kModeExact = 0;      // the wished width and height
constexpr std::int16_t kModeOtherSize = 1;  // another width or height was chosen
constexpr std::int16_t kModeNone = 2;       // no mode fits, or the set was refused
// FitMode and FindModeRow when no row qualifies.
constexpr int kNoRow = -1;
// SetModeBySize when the table has no such row.
constexpr std::int16_t kNoSuchRow = 4;

// The processor that needs its colour depth changed through the BIOS first.
constexpr std::uint16_t kDepthChangeProcessor = 988;
// The BIOS mode the depth-change preparation sets for depths other than 24.
constexpr std::int16_t kDepthChangeBiosMode = 0x100;
constexpr std::uint16_t kDepth24SettleTicks = 200;

// Bytes a pixel takes: (bpp + 1) / 8, so 8 -> 1, 15 and 16 -> 2, 24 -> 3, 32 -> 4, 4 -> 0.
constexpr std::uint16_t BytesPerPixel(std::uint16_t bpp) {
    return static_cast<std::uint16_t>((bpp + 1) / 8);
}

// The memory a scan line takes.
//
// A depth below 8 bits (bytes per pixel 0) is a planar mode of four planes: a scan line is
// pixels / 8 bytes in each plane, and each plane holds a quarter of the video memory. So
// line_bytes (what the driver steps by from one line to the next) is pixels / 8, and the
// lines that fit are those of one plane. A line of 0 bytes (a picture narrower than 8
// pixels, or a 16-bit product that wraps to 0) never fits and fits 0 times: no division by
// zero happens.
struct LineSize {
    std::uint16_t line_bytes = 0;  // bytes per scan line (per plane for a planar mode)
    std::uint16_t planes = 1;      // 4 for a planar mode
};
LineSize LineSizeFor(std::uint16_t bpp, std::uint16_t pixels);
// Whole scan lines of that size that memory bytes hold; 0 for a line of 0 bytes.
std::uint32_t LinesThatFit(std::uint32_t memory, LineSize line);

// FindMode and SetMode on a record of the library's own (the services copy the caller's
// record in and out). FindModeRequest completes the request and never programs the card;
// SetModeRequest refuses while an adjustment is open, then programs the mode, widens the line
// pitch when asked, works out whether zoom is possible, stores the request as current_mode
// and posts the change messages.
std::int16_t FindModeRequest(LibraryState& lib, ModeRequest& request);
std::int16_t SetModeRequest(LibraryState& lib, ModeRequest& request);

// The row of the active profile's table the fitting rule chooses for width x height at
// depth bpp: the largest mode of that depth that fits inside the size and in the video
// memory left by the reservation, or, when none fits inside, the smallest that fits in
// memory. -> kNoRow when no row of the depth fits in memory.
int FitMode(LibraryState& lib, std::uint16_t width, std::uint16_t height, std::uint16_t bpp);
// -> the index of the first row with exactly these values, or kNoRow.
int FindModeRow(const DisplayProfile& profile, std::uint16_t width, std::uint16_t height,
                std::uint16_t bpp);
// Makes row index the profile's current mode (cur_mode, cur_width, cur_height, cur_bpp).
void SelectModeRow(DisplayProfile& profile, int index);
// FindModeRow, SelectModeRow, then ProgramMode. -> 0, or kNoSuchRow with nothing done.
std::int16_t SetModeBySize(LibraryState& lib, DisplayProfile& profile, std::uint16_t width,
                           std::uint16_t height, std::uint16_t bpp);
// On processor 988, before a change of colour depth (or after a 24-bit mode was left or
// restored): a 24-bit mode gets 640x480x8 programmed first, the screen blanked and a pause;
// any other depth gets BIOS mode 0x100 and the screen blanked.
void PrepareDepthChange(LibraryState& lib, const ModeRequest& request);

// The zoom register change alone, used by Zoom and RestoreMode: on sets bit 29 of the
// streams format register, off clears bits 28-31; zoom_active follows. -> 0, or 1 with
// nothing changed when zoom is not possible in the current mode.
std::int16_t SetZoomHardware(LibraryState& lib, std::uint16_t on);

}  // namespace vidsyn::service
