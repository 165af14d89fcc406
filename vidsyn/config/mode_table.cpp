// Building the mode table. The monitor's section (or the section its "MONITOR" alias names)
// is listed whole into the common value buffer and walked entry by entry; each entry's name
// is looked up in the card file's "RESOLUTIONS" section. Directly repeated modes are dropped.
#include "vidsyn/config/mode_table.h"

#include <cstring>

#include "vidsyn/config/timing_reader.h"
#include "vidsyn/profile/profile_locations.h"
#include "vidsyn/profile/profile_reader.h"
#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/records/display_profile.h"
#include "vidsyn/records/library_state.h"

namespace vidsyn::config {

namespace {

constexpr int kEntryNameSize = 128;  // names and values read here hold at most 127 bytes

const char* FilePath(LibraryState& lib, DisplayProfile& profile, profile::ProfileFile file) {
    return profile::ProfileFilePath(lib, profile, file, nullptr);
}

// The section that lists the monitor's modes: its "MONITOR" alias, or its own name.
void MonitorSection(LibraryState& lib, DisplayProfile& profile, char* section) {
    if (profile::ProfileGetString(lib, "MONITOR", profile.monitor_name, "", section, kEntryNameSize,
                                  FilePath(lib, profile, profile::ProfileFile::kMonitorFile)) == 0)
        profile::CopyText(section, profile.monitor_name, kEntryNameSize);
}

bool CardOffers(LibraryState& lib, DisplayProfile& profile, const char* name) {
    char value[kEntryNameSize];
    profile::ProfileGetString(lib, "RESOLUTIONS", name, "0", value, sizeof value,
                              FilePath(lib, profile, profile::ProfileFile::kCardFile));
    return profile::ParseNumber(lib, value, 0) == 1;
}

void ClearRow(ModeEntry& row) {
    row.width = 0;
    row.height = 0;
    row.bpp = 0;
    row.h_freq = 0;
    row.v_freq = 0;
}

// Adds the entry's mode as the next row unless the monitor's limits exclude it or it repeats
// the row before it.
void AddMode(LibraryState& lib, DisplayProfile& profile, const char* entry, const char* name) {
    ModeEntry& row = profile.modes[profile.mode_count];
    std::uint16_t width = 0, height = 0, bpp = 0;
    ParseModeName(lib, entry, width, height, bpp);
    if (width > profile.max_width || height > profile.max_height) return;
    ClearRow(row);
    row.width = width;
    row.height = height;
    row.bpp = bpp;
    ClearRow(profile.modes[profile.mode_count + 1]);
    if (profile.mode_count > 0) {
        const ModeEntry& previous = profile.modes[profile.mode_count - 1];
        if (previous.width == width && previous.height == height && previous.bpp == bpp) {
            ClearRow(row);
            return;
        }
    }
    profile::CopyText(row.name, name, kModeNameSize);
    ++profile.mode_count;
}

void ComputeFrequencies(LibraryState& lib, DisplayProfile& profile) {
    for (std::uint16_t i = 0; i < profile.mode_count; ++i) {
        profile.cur_mode = static_cast<std::int16_t>(i);
        std::uint32_t hfreq_hz = 0, vrefresh_tenths = 0;
        config::ModeFrequencies(lib, profile, hfreq_hz, vrefresh_tenths);
        profile.modes[i].h_freq = static_cast<std::uint16_t>(hfreq_hz / 100);
        profile.modes[i].v_freq = static_cast<std::uint16_t>(vrefresh_tenths);
    }
}

}  // namespace

void ParseModeName(LibraryState& lib, const char* text, std::uint16_t& width, std::uint16_t& height,
                   std::uint16_t& bpp) {
    // An empty text reads as zeros; it must not let the later numbers continue an earlier
    // scan.
    if (!text || !*text) text = "0";
    width = static_cast<std::uint16_t>(profile::ParseNumber(lib, text, 0));
    height = static_cast<std::uint16_t>(profile::ParseNumber(lib, nullptr, 0));
    bpp = static_cast<std::uint16_t>(profile::ParseNumber(lib, nullptr, 0));
}

// The first row is emptied before the walk, so that a build in which every entry is left
// out reads as an empty table rather than showing the rows of an earlier build.
std::int16_t BuildModeTable(LibraryState& lib, DisplayProfile& profile) {
    profile.mode_count = 0;
    ClearRow(profile.modes[0]);
    char section[kEntryNameSize];
    MonitorSection(lib, profile, section);
    char* listing = lib.profile.value_buffer;
    if (profile::ProfileGetString(lib, section, nullptr, "", listing,
                                  sizeof lib.profile.value_buffer,
                                  FilePath(lib, profile, profile::ProfileFile::kMonitorFile)) == 0)
        return 1;
    for (const char* entry = listing; *entry; entry += std::strlen(entry) + 1) {
        char name[kEntryNameSize];
        profile::CopyValue(name, profile::SkipSeparators(entry), sizeof name);
        if (char* equals = std::strchr(name, '=')) *equals = '\0';
        if (!CardOffers(lib, profile, name)) continue;
        if (profile.mode_count >= kMaxModes) return 1;
        AddMode(lib, profile, entry, name);
    }
    if (profile.freq_state != kFrequenciesComputed) return 0;
    ComputeFrequencies(lib, profile);
    return 0;
}

}  // namespace vidsyn::config
