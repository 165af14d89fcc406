// The display profile: the library's whole picture of one output (card, monitor, limits and
// mode table). The library holds two, the monitor profile and the TV profile.
#pragma once

#include <cstdint>

namespace vidsyn {

constexpr int kMaxModes = 50;      // rows of a mode table, without the end row
constexpr int kModeNameSize = 40;  // a mode's name, NUL included
constexpr int kMonitorNameSize = 40;
constexpr int kInstallDirSize = 128;
constexpr int kCardFileSize = 13;  // an 8.3 file name and its NUL

// One row of the mode table. A row with width 0 ends the table.
struct ModeEntry {
    std::uint16_t width = 0;        // pixels
    std::uint16_t height = 0;       // lines
    std::uint16_t bpp = 0;          // bits per pixel: 4, 8, 15, 16, 24 or 32
    char name[kModeNameSize] = {};  // the mode's key in MONITOR.INI, for example "640,480,8"
    std::uint16_t h_freq = 0;       // horizontal frequency, units of 100 Hz; 0 until computed
    std::uint16_t v_freq = 0;       // vertical refresh, units of 0.1 Hz; 0 until computed
};

struct DisplayProfile {
    ModeEntry modes[kMaxModes + 1] = {};       // rows 0 .. mode_count - 1, then an end row
    char monitor_name[kMonitorNameSize] = {};  // also the monitor's section in MONITOR.INI
    char install_dir[kInstallDirSize] = {};    // directory holding the profile files
    char card_file[kCardFileSize] = {};        // file name of the card file
    std::int16_t card_id = 0;                  // card identifier; -1: no known card
    std::uint16_t processor = 0;               // graphics-processor code
    std::uint16_t dac_type = 0;                // DAC type code
    std::uint16_t pll = 0;                     // clock-synthesizer type code
    std::uint32_t card_memory = 0;             // video memory, bytes
    std::uint16_t cur_width = 0;               // the mode currently set
    std::uint16_t cur_height = 0;
    std::uint16_t cur_bpp = 0;
    std::uint16_t line_pitch = 0;  // pixels per scan line programmed for the current mode
    std::int16_t cur_mode = 0;     // index of the current row of modes
    std::uint16_t mode_count = 0;
    std::uint16_t max_width = 0;  // largest resolution the monitor accepts
    std::uint16_t max_height = 0;
    std::uint16_t freq_state = 0;  // 0: rows carry no frequencies; 2: every build computes them
    std::uint16_t tv_norm = 0;     // 1 PAL, 2 NTSC, 0 none
    std::uint16_t streams = 0;     // the current mode's "streams" setting
};

// Sets the first row's width to 0 so that the table reads as empty; mode_count is left alone.
inline void ClearModeTable(DisplayProfile& profile) {
    profile.modes[0].width = 0;
}

// The rows a walk of the table reads: mode_count, but never past the table's storage.
inline int ModeRowCount(const DisplayProfile& profile) {
    return profile.mode_count <= kMaxModes ? profile.mode_count : kMaxModes;
}

// The row of cur_mode, or null when cur_mode lies outside the table's storage (the end row
// is inside it). No mode set leaves it outside; a caller that has not set a mode reads row 0.
inline const ModeEntry* CurrentModeRow(const DisplayProfile& profile) {
    if (profile.cur_mode < 0 || profile.cur_mode > kMaxModes) return nullptr;
    return &profile.modes[profile.cur_mode];
}

// The current row's name: the mode's key in MONITOR.INI and ADJUST.INI and its section in
// TIMING.INI and the card file. Empty when cur_mode lies outside the table.
inline const char* CurrentModeName(const DisplayProfile& profile) {
    const ModeEntry* row = CurrentModeRow(profile);
    return row ? row->name : "";
}

}  // namespace vidsyn
