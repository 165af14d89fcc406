// The query functions of the control applet's entry.
#include "vidsyn/adjust/query_functions.h"

#include <cstddef>
#include <cstdio>

#include "vidsyn/adjust/vsc_entry.h"
#include "vidsyn/config/mode_table.h"
#include "vidsyn/profile/profile_locations.h"
#include "vidsyn/profile/profile_reader.h"
#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/records/caller_records.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/records/profile_state.h"

namespace vidsyn::adjust {

namespace {

constexpr std::uint16_t kNumberBufferSize = 80;  // a MONITOR.INI number's text
// The counts from which a record is filled, and which are written back: the whole record.
constexpr std::uint16_t kCardInfoWords = 5;
constexpr std::uint16_t kModeInfoWords = 26;
constexpr std::uint16_t kModeRatesWords = 6;
constexpr std::uint16_t kMonitorInfoBytes = 56;  // this count is in bytes
static_assert(WordsToBytes(kCardInfoWords) == sizeof(CardInfo));
static_assert(WordsToBytes(kModeInfoWords) == sizeof(ModeInfo));
static_assert(WordsToBytes(kModeRatesWords) == sizeof(ModeRates));
static_assert(kMonitorInfoBytes == sizeof(MonitorInfo));
constexpr std::uint16_t kRecordNameSize = 40;  // a monitor name written into a record
constexpr std::uint16_t kMonitorInfoNameSize = sizeof(MonitorInfo::monitor_name);
constexpr std::uint16_t kListedMinWidth = 640;
constexpr std::uint16_t kListedDepths[] = {8, 15, 16, 24, 32};

// A number of a monitor's section in MONITOR.INI; 0 when the key is missing.
std::int32_t ReadMonitorNumber(LibraryState& lib, DisplayProfile& profile, const char* monitor,
                               const char* key) {
    char path[kNameSize];
    profile::CopyText(
        path, profile::ProfileFilePath(lib, profile, profile::ProfileFile::kMonitorFile, nullptr),
        sizeof path);
    char text[kNumberBufferSize];
    profile::ProfileGetString(lib, monitor, key, "", text, sizeof text, path);
    return profile::ParseNumber(lib, text, 0);
}

// Builds the active profile's table again with frequencies from now on, keeping cur_mode.
void RebuildWithFrequencies(LibraryState& lib, DisplayProfile& profile) {
    const std::int16_t saved_mode = profile.cur_mode;
    profile.freq_state = config::kFrequenciesComputed;
    config::BuildModeTable(lib, profile);
    profile.cur_mode = saved_mode;
}

bool TableHasDepth(const DisplayProfile& profile, std::uint16_t bpp) {
    for (int i = 0; i < ModeRowCount(profile); ++i) {
        if (profile.modes[i].bpp == bpp) return true;
    }
    return false;
}

}  // namespace

std::int32_t GetLibraryVersion(std::uint32_t parameter, void* record) {
    if ((parameter & 0xFFFF) != 0 || !record) return kVscNotAcceptable;
    const VersionInfo version = {0, 1, 0, 0, 29};  // version 0.0, build 29
    CopyRecordOut(version, record);
    return kVscDone;
}

std::int32_t GetStatusText(LibraryState& lib, char* buffer) {
    if (!buffer) return kVscNotAcceptable;
    DisplayProfile& profile = ActiveProfile(lib);
    const auto max_khz = static_cast<std::int16_t>(
        ReadMonitorNumber(lib, profile, profile.monitor_name, "maxkHz") & 0xFFFF);
    const ModeEntry* row = CurrentModeRow(profile);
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
    if (RecordCount(record) < kCardInfoWords) return kVscDone;
    const DisplayProfile& profile = ActiveProfile(lib);
    const CardInfo card = {kCardInfoWords, static_cast<std::uint16_t>(profile.card_id),
                           profile.processor, profile.dac_type, profile.pll};
    CopyRecordOut(card, record);
    return kVscDone;
}

std::int32_t GetModeInfo(LibraryState& lib, std::uint32_t parameter, void* record) {
    if ((parameter & 0xFFFF) != 0 || !record) return kVscNotAcceptable;
    DisplayProfile& profile = ActiveProfile(lib);
    if (profile.freq_state == 0) RebuildWithFrequencies(lib, profile);
    if (RecordCount(record) < kModeInfoWords) return kVscDone;
    const ModeEntry* row = CurrentModeRow(profile);
    // Copied in whole, so that the name's bytes after its terminator stay the caller's.
    ModeInfo info;
    CopyRecordIn(record, info);
    info.count = kModeInfoWords;
    info.width = profile.cur_width;
    info.height = profile.cur_height;
    info.bpp = profile.cur_bpp;
    info.h_khz = row ? static_cast<std::uint16_t>(row->h_freq / 10) : 0;
    info.v_hz = row ? static_cast<std::uint16_t>(row->v_freq / 10) : 0;
    profile::CopyText(info.monitor_name, profile.monitor_name, kRecordNameSize);
    CopyRecordOut(info, record);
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
    const std::uint16_t capacity = size_bytes / sizeof(ResolutionEntry);
    // The depth filter is the first entry's bpp; a buffer too small for one entry has no
    // such field to read, so it lists every depth.
    ResolutionEntry first = {};
    if (capacity > 0) CopyElementIn(buffer, 0, first);
    const std::uint16_t filter = first.bpp;
    const DisplayProfile& profile = ActiveProfile(lib);
    std::int32_t matching = 0;
    for (int i = 0; i < ModeRowCount(profile); ++i) {
        const ModeEntry& row = profile.modes[i];
        if (filter != 0 && filter != row.bpp) continue;
        if (row.width < kListedMinWidth) continue;
        if (matching < capacity) {
            const ResolutionEntry entry = {row.width, row.height, row.bpp};
            CopyElementOut(entry, buffer, static_cast<std::size_t>(matching));
        }
        ++matching;
    }
    return matching;
}

std::int32_t ListDepths(LibraryState& lib, std::uint16_t window, void* buffer,
                        std::uint16_t size_bytes) {
    if (window != 0 || !buffer) return kVscNotAcceptable;
    const std::uint16_t capacity = size_bytes / sizeof(std::uint16_t);
    const DisplayProfile& profile = ActiveProfile(lib);
    std::int32_t offered = 0;
    for (std::uint16_t depth : kListedDepths) {
        if (!TableHasDepth(profile, depth)) continue;
        if (offered < capacity) CopyElementOut(depth, buffer, static_cast<std::size_t>(offered));
        ++offered;
    }
    return offered;
}

std::int32_t GetModeRates(LibraryState& lib, std::uint16_t window, void* record) {
    if (window != 0 || !record || RecordCount(record) < kModeRatesWords) return kVscNotAcceptable;
    ModeRates rates;
    CopyRecordIn(record, rates);
    DisplayProfile& profile = ActiveProfile(lib);
    int index = 0;
    for (; index < ModeRowCount(profile); ++index) {
        const ModeEntry& row = profile.modes[index];
        if (row.width == rates.width && row.height == rates.height && row.bpp == rates.bpp) break;
    }
    if (index >= ModeRowCount(profile)) return kVscNotAcceptable;
    if (profile.modes[index].h_freq == 0) RebuildWithFrequencies(lib, profile);
    rates.h_freq = profile.modes[index].h_freq;
    rates.v_freq = profile.modes[index].v_freq;
    CopyRecordOut(rates, record);
    return kVscDone;
}

std::int32_t GetMonitorInfo(LibraryState& lib, std::uint16_t window, void* record) {
    if (window != 0 || !record) return kVscNotAcceptable;
    if (RecordCount(record) < kMonitorInfoBytes) return kVscDone;
    DisplayProfile& profile = ActiveProfile(lib);
    MonitorInfo info;
    CopyRecordIn(record, info);
    if (info.monitor_name[0] == '\0')
        profile::CopyText(info.monitor_name, profile.monitor_name, kRecordNameSize);
    // The section name is taken from the record's 42 bytes, so a name without its
    // terminator is cut there instead of being read past the record.
    char monitor[kMonitorInfoNameSize];
    profile::CopyText(monitor, info.monitor_name, kMonitorInfoNameSize);
    const auto number = [&](const char* key) {
        return static_cast<std::uint16_t>(ReadMonitorNumber(lib, profile, monitor, key) & 0xFFFF);
    };
    info.x_size = number("X_SIZE");
    info.y_size = number("Y_SIZE");
    info.max_khz = number("maxkHz");
    info.min_khz = number("minkHz");
    info.zero0 = 0;
    info.zero1 = 0;
    info.count = kMonitorInfoBytes;
    CopyRecordOut(info, record);
    return kVscDone;
}

}  // namespace vidsyn::adjust
