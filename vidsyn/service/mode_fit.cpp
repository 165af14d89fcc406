// The fitting rule: which row of the active profile's mode table a wished size and depth
// get, given the video memory and the driver's reservation; and the selection of a row.
#include "vidsyn/records/display_profile.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/service/mode_services.h"

namespace vidsyn::service {

namespace {

constexpr std::uint16_t kPlanarPlanes = 4;
constexpr std::uint16_t kPixelsPerPlaneByte = 8;

// The video memory left to the picture. A reservation larger than the memory leaves
// nothing, rather than wrapping round to almost 4 GiB.
std::uint32_t AvailableMemory(const LibraryState& lib, const DisplayProfile& profile) {
    std::uint32_t reserved = lib.reservation.reserved_bytes;
    return profile.card_memory > reserved ? profile.card_memory - reserved : 0;
}

bool FitsInMemory(const LibraryState& lib, const ModeEntry& row, std::uint32_t available) {
    std::uint32_t lines = LinesThatFit(available, LineSizeFor(row.bpp, row.width));
    auto needed = static_cast<std::uint16_t>(row.height + lib.reservation.extra_lines);
    return lines >= needed && lines != 0;
}

// A row inside the wish replaces the best so far when it has the same size or is larger in
// at least one dimension, so the last of equal rows wins and an exact match is never given
// up for a row that is only as wide but lower (or only as high but narrower).
bool ReplacesBest(const ModeEntry& row, const ModeEntry* best) {
    if (best == nullptr) return true;
    bool same_size = row.width == best->width && row.height == best->height;
    return same_size || row.width > best->width || row.height > best->height;
}

// A fallback replaces the one so far when it is narrower or lower.
bool BetterFallback(const ModeEntry& row, const ModeEntry* fallback) {
    return fallback == nullptr || fallback->width > row.width || fallback->height > row.height;
}

}  // namespace

LineSize LineSizeFor(std::uint16_t bpp, std::uint16_t pixels) {
    std::uint16_t bytes_per_pixel = BytesPerPixel(bpp);
    if (bytes_per_pixel == 0)
        return LineSize{static_cast<std::uint16_t>(pixels / kPixelsPerPlaneByte), kPlanarPlanes};
    return LineSize{static_cast<std::uint16_t>(bytes_per_pixel * pixels), 1};
}

std::uint32_t LinesThatFit(std::uint32_t memory, LineSize line) {
    if (line.line_bytes == 0 || line.planes == 0) return 0;
    return memory / line.planes / line.line_bytes;
}

int FitMode(LibraryState& lib, std::uint16_t width, std::uint16_t height, std::uint16_t bpp) {
    DisplayProfile& profile = ActiveProfile(lib);
    std::uint32_t available = AvailableMemory(lib, profile);
    int best = kNoRow;
    int fallback = kNoRow;
    for (int i = 0; i < ModeRowCount(profile); ++i) {
        const ModeEntry& row = profile.modes[i];
        if (row.bpp != bpp || !FitsInMemory(lib, row, available)) continue;
        const ModeEntry* best_row = best == kNoRow ? nullptr : &profile.modes[best];
        if (ReplacesBest(row, best_row) && row.width <= width && row.height <= height) {
            best = i;
            continue;
        }
        if (BetterFallback(row, fallback == kNoRow ? nullptr : &profile.modes[fallback]))
            fallback = i;
    }
    return best != kNoRow ? best : fallback;
}

int FindModeRow(const DisplayProfile& profile, std::uint16_t width, std::uint16_t height,
                std::uint16_t bpp) {
    for (int i = 0; i < ModeRowCount(profile); ++i) {
        const ModeEntry& row = profile.modes[i];
        if (row.width == width && row.height == height && row.bpp == bpp) return i;
    }
    return kNoRow;
}

void SelectModeRow(DisplayProfile& profile, int index) {
    const ModeEntry& row = profile.modes[index];
    profile.cur_mode = static_cast<std::int16_t>(index);
    profile.cur_width = row.width;
    profile.cur_height = row.height;
    profile.cur_bpp = row.bpp;
}

}  // namespace vidsyn::service
