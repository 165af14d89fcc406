// The query functions of the control applet's entry.
#include "vidsyn/adjust/query_functions.h"

#include <cstdio>

#include "vidsyn/adjust/caller_record.h"
#include "vidsyn/adjust/vsc_entry.h"
#include "vidsyn/config/mode_table.h"
#include "vidsyn/profile/profile_locations.h"
#include "vidsyn/profile/profile_reader.h"
#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/records/profile_state.h"

namespace vidsyn::adjust {

namespace {

constexpr std::uint16_t kNumberBufferSize = 80;  // a MONITOR.INI number's text
constexpr std::uint16_t kCardInfoWords = 5;
constexpr std::uint16_t kModeInfoWords = 26;
constexpr std::uint16_t kModeRatesWords = 6;
constexpr std::uint16_t kMonitorInfoBytes = 56;
constexpr std::uint16_t kRecordNameSize = 40;  // a monitor name written into a record
constexpr std::uint16_t kMonitorInfoNameSize = 42;
constexpr std::uint16_t kResolutionEntryBytes = 6;
constexpr std::uint16_t kListedMinWidth = 640;
constexpr std::uint16_t kListedDepths[] = {8, 15, 16, 24, 32};

// The row of cur_mode, or null when cur_mode lies outside the table's storage.
const config::ModeEntry* CurrentRow(const config::DisplayProfile& profile) {
    if (profile.cur_mode < 0 || profile.cur_mode > config::kMaxModes) return nullptr;
    return &profile.modes[profile.cur_mode];
}

// A number of a monitor's section in MONITOR.INI; 0 when the key is missing.
std::int32_t ReadMonitorNumber(LibraryState& lib, config::DisplayProfile& profile,
                               const char* monitor, const char* key) {
    char path[profile::kNameSize];
    profile::CopyText(
        path, profile::ProfileFilePath(lib, profile, profile::ProfileFile::kMonitorFile, nullptr),
        sizeof path);
    char text[kNumberBufferSize];
    profile::ProfileGetString(lib, monitor, key, "", text, sizeof text, path);
    return profile::ParseNumber(lib, text, 0);
}

// Builds the active profile's table again with frequencies from now on, keeping cur_mode.
void RebuildWithFrequencies(LibraryState& lib, config::DisplayProfile& profile) {
    const std::int16_t saved_mode = profile.cur_mode;
    profile.freq_state = config::kFrequenciesComputed;
    config::BuildModeTable(lib, profile);
    profile.cur_mode = saved_mode;
}

bool TableHasDepth(const config::DisplayProfile& profile, std::uint16_t bpp) {
    for (int i = 0; i < profile.mode_count && i < config::kMaxModes; ++i) {
        if (profile.modes[i].bpp == bpp) return true;
    }
    return false;
}

}  // namespace

std::int32_t GetLibraryVersion(std::uint32_t parameter, void* record) {
    if ((parameter & 0xFFFF) != 0 || !record) return kVscNotAcceptable;
    WriteRecordWord(record, 0, 0);
    WriteRecordWord(record, 2, 1);
    WriteRecordWord(record, 4, 0);   // major
    WriteRecordWord(record, 6, 0);   // minor
    WriteRecordWord(record, 8, 29);  // build
    return kVscDone;
}

std::int32_t GetStatusText(LibraryState& lib, char* buffer) {
    if (!buffer) return kVscNotAcceptable;
    config::DisplayProfile& profile = ActiveProfile(lib);
    const auto max_khz = static_cast<std::int16_t>(
        ReadMonitorNumber(lib, profile, profile.monitor_name, "maxkHz") & 0xFFFF);
    const config::ModeEntry* row = CurrentRow(profile);
    // Names hold at most 39 characters, so the text never exceeds 176 characters; the
    // precisions also bound a name whose terminator is missing.
    const int length = std::snprintf(
        buffer, kStatusTextSize,
        "VIDSYN:\r\n -Version  :\t%s\r\n -Mode     :\t%.39s\r\n -Monitor  :\t%.39s\r\n"
        "    max kHz:\t%i\r\n",
        kVersionText, row ? row->name : "", profile.monitor_name, max_khz);
    if (length < 0) {
        buffer[0] = '\0';
        return 0;
    }
    return length < kStatusTextSize ? length : kStatusTextSize - 1;
}

std::int32_t GetCardInfo(LibraryState& lib, std::uint32_t parameter, void* record) {
    if ((parameter & 0xFFFF) != 0 || !record) return kVscNotAcceptable;
    if (ReadRecordWord(record, 0) < kCardInfoWords) return kVscDone;
    const config::DisplayProfile& profile = ActiveProfile(lib);
    WriteRecordWord(record, 2, static_cast<std::uint16_t>(profile.card_id));
    WriteRecordWord(record, 4, profile.processor);
    WriteRecordWord(record, 6, profile.dac_type);
    WriteRecordWord(record, 8, profile.pll);
    WriteRecordWord(record, 0, kCardInfoWords);
    return kVscDone;
}

std::int32_t GetModeInfo(LibraryState& lib, std::uint32_t parameter, void* record) {
    if ((parameter & 0xFFFF) != 0 || !record) return kVscNotAcceptable;
    config::DisplayProfile& profile = ActiveProfile(lib);
    if (profile.freq_state == 0) RebuildWithFrequencies(lib, profile);
    if (ReadRecordWord(record, 0) < kModeInfoWords) return kVscDone;
    const config::ModeEntry* row = CurrentRow(profile);
    WriteRecordWord(record, 2, profile.cur_width);
    WriteRecordWord(record, 4, profile.cur_height);
    WriteRecordWord(record, 6, profile.cur_bpp);
    WriteRecordWord(record, 8, row ? static_cast<std::uint16_t>(row->h_freq / 10) : 0);
    WriteRecordWord(record, 10, row ? static_cast<std::uint16_t>(row->v_freq / 10) : 0);
    profile::CopyText(RecordText(record, 12), profile.monitor_name, kRecordNameSize);
    WriteRecordWord(record, 0, kModeInfoWords);
    return kVscDone;
}

std::int32_t Function10() {
    return kVscNoFunction;
}

std::int32_t Function12(std::uint16_t window) {
    return window != 0 ? kVscNotAcceptable : 0x0000FFFF;
}

std::int32_t ListResolutions(LibraryState& lib, std::uint16_t window, void* buffer,
                             std::uint16_t size_bytes) {
    if (window != 0 || !buffer) return kVscNotAcceptable;
    const std::uint16_t capacity = size_bytes / kResolutionEntryBytes;
    // The depth filter is the first entry's bpp; a buffer too small for one entry has no
    // such field to read, so it lists every depth.
    const std::uint16_t filter = capacity > 0 ? ReadRecordWord(buffer, 4) : 0;
    const config::DisplayProfile& profile = ActiveProfile(lib);
    std::int32_t matching = 0;
    for (int i = 0; i < profile.mode_count && i < config::kMaxModes; ++i) {
        const config::ModeEntry& row = profile.modes[i];
        if (filter != 0 && filter != row.bpp) continue;
        if (row.width < kListedMinWidth) continue;
        if (matching < capacity) {
            const int offset = matching * kResolutionEntryBytes;
            WriteRecordWord(buffer, offset, row.width);
            WriteRecordWord(buffer, offset + 2, row.height);
            WriteRecordWord(buffer, offset + 4, row.bpp);
        }
        ++matching;
    }
    return matching;
}

std::int32_t ListDepths(LibraryState& lib, std::uint16_t window, void* buffer,
                        std::uint16_t size_bytes) {
    if (window != 0 || !buffer) return kVscNotAcceptable;
    const std::uint16_t capacity = size_bytes / 2;
    const config::DisplayProfile& profile = ActiveProfile(lib);
    std::int32_t offered = 0;
    for (std::uint16_t depth : kListedDepths) {
        if (!TableHasDepth(profile, depth)) continue;
        if (offered < capacity) WriteRecordWord(buffer, offered * 2, depth);
        ++offered;
    }
    return offered;
}

std::int32_t GetModeRates(LibraryState& lib, std::uint16_t window, void* record) {
    if (window != 0 || !record || ReadRecordWord(record, 0) < kModeRatesWords)
        return kVscNotAcceptable;
    const std::uint16_t width = ReadRecordWord(record, 2);
    const std::uint16_t height = ReadRecordWord(record, 4);
    const std::uint16_t bpp = ReadRecordWord(record, 6);
    config::DisplayProfile& profile = ActiveProfile(lib);
    int index = 0;
    for (; index < profile.mode_count && index < config::kMaxModes; ++index) {
        const config::ModeEntry& row = profile.modes[index];
        if (row.width == width && row.height == height && row.bpp == bpp) break;
    }
    if (index >= profile.mode_count || index >= config::kMaxModes) return kVscNotAcceptable;
    if (profile.modes[index].h_freq == 0) RebuildWithFrequencies(lib, profile);
    WriteRecordWord(record, 8, profile.modes[index].h_freq);
    WriteRecordWord(record, 10, profile.modes[index].v_freq);
    return kVscDone;
}

std::int32_t GetMonitorInfo(LibraryState& lib, std::uint16_t window, void* record) {
    if (window != 0 || !record) return kVscNotAcceptable;
    if (ReadRecordWord(record, 0) < kMonitorInfoBytes) return kVscDone;
    config::DisplayProfile& profile = ActiveProfile(lib);
    char* name = RecordText(record, 2);
    if (name[0] == '\0') profile::CopyText(name, profile.monitor_name, kRecordNameSize);
    // The section name is taken from the record's 42 bytes, so a name without its
    // terminator is cut there instead of being read past the record.
    char monitor[kMonitorInfoNameSize];
    profile::CopyText(monitor, name, kMonitorInfoNameSize);
    const char* keys[] = {"X_SIZE", "Y_SIZE", "maxkHz", "minkHz"};
    int offset = 44;
    for (const char* key : keys) {
        const std::int32_t value = ReadMonitorNumber(lib, profile, monitor, key);
        WriteRecordWord(record, offset, static_cast<std::uint16_t>(value & 0xFFFF));
        offset += 2;
    }
    WriteRecordWord(record, 52, 0);
    WriteRecordWord(record, 54, 0);
    WriteRecordWord(record, 0, kMonitorInfoBytes);
    return kVscDone;
}

}  // namespace vidsyn::adjust
