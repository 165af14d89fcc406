// Live adjustment of the current mode's picture geometry.
//
// Values as the applet sees them: a size is the maximum total minus the adjusted total (a
// larger value is a smaller total, so a smaller, denser picture), its range the distance
// between the two limits minus one; a position is the back porch's share of the free blanking
// in percent (porch_position.h). Setting a size to v makes the total max - v - 1, so reading it
// back reports v + 1.
#include "vidsyn/adjust/geometry_adjustment.h"

#include <cstddef>
#include <cstdio>

#include "vidsyn/adjust/porch_position.h"
#include "vidsyn/adjust/vsc_entry.h"
#include "vidsyn/config/timing_reader.h"
#include "vidsyn/hardware/crtc_registers.h"
#include "vidsyn/hardware/register_scripts.h"
#include "vidsyn/profile/profile_locations.h"
#include "vidsyn/profile/profile_reader.h"
#include "vidsyn/profile/profile_writer.h"
#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/records/caller_records.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/records/profile_state.h"

namespace vidsyn::adjust {

namespace {

constexpr std::uint16_t kPositionRange = 100;
constexpr std::uint16_t kAdjustmentTextSize = 40;  // "%d,%d,%d,%d" of four 16-bit numbers

// Computes and writes the CRT timing registers of the adjusted record, then runs the mode's
// register script, whose lines may depend on the timing registers just written.
void ProgramAdjustedTiming(LibraryState& lib) {
    DisplayProfile& profile = ActiveProfile(lib);
    hardware::CrtcRegisterSet registers;
    hardware::ComputeCrtcRegisters(lib.adjustment.adjusted, registers, lib.adjustment.scale);
    hardware::WriteCrtcRegisters(lib, registers);
    char mode_name[kModeNameSize];
    profile::CopyText(mode_name, CurrentModeName(profile), sizeof mode_name);
    hardware::RunRegisterScript(lib, profile, mode_name);
}

bool RecordMatchesCurrentMode(const LibraryState& lib, const AdjustBegin& record) {
    const auto matches = [](std::uint16_t expected, std::uint16_t actual) {
        return expected == 0 || expected == actual;
    };
    return record.zero == 0 && matches(record.width, lib.current_mode.width) &&
           matches(record.height, lib.current_mode.height) &&
           matches(record.bpp, lib.current_mode.bpp);
}

// --- Sizes.

struct SizeField {
    std::int16_t TimingParams::*total;
    std::uint16_t AdjustmentState::*max;
    std::uint16_t AdjustmentState::*min;
    bool vertical;
};

constexpr SizeField kHorizontalSize = {&TimingParams::h_total, &AdjustmentState::h_total_max,
                                       &AdjustmentState::h_total_min, false};
constexpr SizeField kVerticalSize = {&TimingParams::v_total, &AdjustmentState::v_total_max,
                                     &AdjustmentState::v_total_min, true};

std::uint16_t SizeValue(const AdjustmentState& state, const SizeField& field,
                        const TimingParams& timing) {
    return static_cast<std::uint16_t>(state.*field.max - timing.*field.total);
}

// Resizes the adjusted timing so that the picture keeps its relative position; a total the
// monitor's frequency limits refuse is put back and the current value reported in *value.
std::int32_t SetSize(LibraryState& lib, const SizeField& field, std::uint16_t* value) {
    AdjustmentState& state = lib.adjustment;
    TimingParams& timing = state.adjusted;
    const std::int16_t old_total = timing.*field.total;
    const std::uint16_t position = PorchPercent(timing, field.vertical);
    timing.*field.total = static_cast<std::int16_t>(state.*field.max - *value - 1);
    if (config::CheckFrequencyLimits(lib, ActiveProfile(lib), timing) != 0) {
        timing.*field.total = old_total;
        *value = SizeValue(state, field, timing);
        return kVscNotAcceptable;
    }
    SetPorchPercent(timing, position, field.vertical);
    return kVscDone;
}

void ReadSize(const AdjustmentState& state, const SizeField& field, AdjustValue& record) {
    record.value = SizeValue(state, field, state.adjusted);
    record.range = static_cast<std::uint16_t>(state.*field.max - state.*field.min - 1);
    record.base_value = SizeValue(state, field, state.base);
}

void ReadPosition(const AdjustmentState& state, bool vertical, AdjustValue& record) {
    record.value = PorchPercent(state.adjusted, vertical);
    record.range = kPositionRange;
    record.base_value = PorchPercent(state.base, vertical);
}

const SizeField* SizeFieldOf(std::uint16_t sub_code) {
    if (sub_code == kAdjustHorizontalSize) return &kHorizontalSize;
    if (sub_code == kAdjustVerticalSize) return &kVerticalSize;
    return nullptr;
}

bool IsPosition(std::uint16_t sub_code) {
    return sub_code == kAdjustHorizontalPosition || sub_code == kAdjustVerticalPosition;
}

std::int32_t SetValue(LibraryState& lib, std::uint16_t parameter, AdjustValue& record) {
    if (record.count < kAdjustSetWords) return kVscNotAcceptable;
    const std::uint16_t sub_code = parameter & kAdjustSubCodeMask;
    std::uint16_t value = record.value;
    if (sub_code == kAdjustReset) {
        lib.adjustment.adjusted = lib.adjustment.base;
    } else if (const SizeField* field = SizeFieldOf(sub_code)) {
        if (lib.tv_active) return kVscNotProvided;
        if (SetSize(lib, *field, &value) != kVscDone) {
            record.value = value;
            return kVscNotAcceptable;
        }
    } else if (IsPosition(sub_code)) {
        if (value > kPositionRange) return kVscNotAcceptable;
        SetPorchPercent(lib.adjustment.adjusted, value, sub_code == kAdjustVerticalPosition);
    } else {
        return kVscNotProvided;
    }
    if (!(parameter & kAdjustPreviewOnly)) ProgramAdjustedTiming(lib);
    return kVscDone;
}

std::int32_t ReadValue(LibraryState& lib, std::uint16_t parameter, AdjustValue& record) {
    if (record.count < kAdjustReadWords) return kVscNotAcceptable;
    const std::uint16_t sub_code = parameter & kAdjustSubCodeMask;
    if (const SizeField* field = SizeFieldOf(sub_code)) {
        if (lib.tv_active) return kVscNotProvided;
        ReadSize(lib.adjustment, *field, record);
    } else if (IsPosition(sub_code)) {
        ReadPosition(lib.adjustment, sub_code == kAdjustVerticalPosition, record);
    } else {
        return kVscNotProvided;
    }
    return kVscDone;
}

// Horizontal frequency and vertical refresh of the adjusted timing, both in 0.1 Hz.
void ReportFrequencies(LibraryState& lib, AdjustValue& record) {
    const TimingParams& timing = lib.adjustment.adjusted;
    const std::uint32_t h_freq_dhz =
        config::HorizontalFrequency(lib, ActiveProfile(lib), timing) * 10u;
    const auto v_total = static_cast<std::uint16_t>(timing.v_total);
    record.h_freq = h_freq_dhz;
    record.v_freq = v_total != 0 ? h_freq_dhz / v_total : 0;
}

// --- Storing.

// The monitor's own adjustment of the current mode, as its four numbers.
void ReadMonitorAdjustment(LibraryState& lib, DisplayProfile& profile, std::int16_t numbers[4]) {
    char path[kNameSize];
    profile::CopyText(
        path, profile::ProfileFilePath(lib, profile, profile::ProfileFile::kMonitorFile, nullptr),
        sizeof path);
    char* text = lib.profile.value_buffer;
    profile::ProfileGetString(lib, profile.monitor_name, CurrentModeName(profile), "0,0,0,0", text,
                              kSectionBufferSize, path);
    // An empty value reads as four zeros; it must not let the scan continue an earlier one.
    numbers[0] = static_cast<std::int16_t>(profile::ParseNumber(lib, *text ? text : "0", 0));
    for (int i = 1; i < 4; ++i)
        numbers[i] = static_cast<std::int16_t>(profile::ParseNumber(lib, nullptr, 0));
}

// Writes the adjustment under the mode's name in section "card1 & <monitor>" of ADJUST.INI.
//
// A timing is read as the base record with the stored adjustment applied and the monitor's own
// adjustment applied after it. The line stored is therefore base minus adjusted with the
// monitor's adjustment taken out again; stored as the plain difference, the monitor's share
// would be applied twice at the next read and the picture would move by it at every store.
// For a monitor without an adjustment of its own the line is exactly base minus adjusted.
// True when ADJUST.INI holds the line now.
bool StoreAdjustment(LibraryState& lib) {
    DisplayProfile& profile = ActiveProfile(lib);
    const TimingParams& base = lib.adjustment.base;
    const TimingParams& adjusted = lib.adjustment.adjusted;
    std::int16_t monitor[4];
    ReadMonitorAdjustment(lib, profile, monitor);
    const auto difference = [](std::int16_t b, std::int16_t a, std::int16_t m) {
        return static_cast<int>(static_cast<std::int16_t>(b - a - m));
    };
    char value[kAdjustmentTextSize];
    std::snprintf(value, sizeof value, "%d,%d,%d,%d",
                  difference(base.h_total, adjusted.h_total, monitor[0]),
                  difference(base.v_total, adjusted.v_total, monitor[1]),
                  difference(base.h_fp, adjusted.h_fp, monitor[2]),
                  difference(base.v_fp, adjusted.v_fp, monitor[3]));
    char section[kNameSize];
    std::snprintf(section, sizeof section, "card%i & %.39s", 1, profile.monitor_name);
    char key[kModeNameSize];
    profile::CopyText(key, CurrentModeName(profile), sizeof key);
    char path[kNameSize];
    profile::CopyText(
        path, profile::ProfileFilePath(lib, profile, profile::ProfileFile::kAdjustFile, nullptr),
        sizeof path);
    // The writer replaces the file only once its new copy is complete; a failed store leaves
    // the previous ADJUST.INI whole, and the applet learns that it failed.
    return profile::ProfilePutString(lib, section, key, value, path) == 1;
}

// An adjustment that moves the horizontal sync takes pixels from the front porch and adds them
// to the back porch of the record it is applied to, while its size part has already changed
// the total; the record's back porch then no longer equals what the total leaves after
// display, front porch and sync, which is the back porch the card produces (the register
// computation uses only the total, the front porch and the sync). The position would read
// wrong and the first resize would move the picture, so the back porch of such a record is
// set to the one the card produces. A record whose front porch no adjustment moved is left
// as read.
void MatchBackPorchToFrontPorch(AdjustmentState& state) {
    TimingParams& t = state.adjusted;
    if (t.h_fp == state.base.h_fp) return;
    t.h_bp = static_cast<std::int16_t>(t.h_total - t.h_disp - t.h_fp - t.h_sync);
}

}  // namespace

std::int32_t BeginAdjust(LibraryState& lib, void* record) {
    if (lib.adjust_active) return kVscNoCardOrState;
    // The count is checked before the fields it covers are read, and only the part of the
    // record that it covers is copied in and out.
    if (!record || RecordCount(record) < kAdjustBeginWords) return kVscNotAcceptable;
    AdjustBegin begin = {};
    const std::size_t room = WordsToBytes(RecordCount(record));
    CopyRecordIn(record, begin, room);
    if (!RecordMatchesCurrentMode(lib, begin)) return kVscNotAcceptable;
    DisplayProfile& profile = ActiveProfile(lib);
    if (begin.count >= kAdjustBeginNameWords) {
        profile::CopyText(begin.monitor_name, profile.monitor_name, kMonitorNameSize);
        CopyRecordOut(begin, record, room);
    }
    lib.adjust_active = 1;
    AdjustmentState& state = lib.adjustment;
    config::ReadAdjustedTiming(lib, profile, state.adjusted, state.base, state.scale);
    MatchBackPorchToFrontPorch(state);
    // Limits of an earlier adjustment must not survive a mode the limits cannot be found for.
    state.h_total_max = state.h_total_min = state.v_total_max = state.v_total_min = 0;
    config::FindAdjustmentLimits(lib, profile, state.h_total_max, state.h_total_min,
                                 state.v_total_max, state.v_total_min);
    return kVscDone;
}

std::int32_t Adjust(LibraryState& lib, std::uint16_t parameter, void* record) {
    if (!lib.adjust_active) return kVscNoCardOrState;
    if (!record) return kVscNotAcceptable;
    // Only the part of the record that its count covers is copied in and out; the checks on
    // the count come before any field beyond it is used.
    AdjustValue value = {};
    const std::size_t room = WordsToBytes(RecordCount(record));
    CopyRecordIn(record, value, room);
    const std::int32_t result = (parameter & kAdjustSet) ? SetValue(lib, parameter, value)
                                                         : ReadValue(lib, parameter, value);
    if (result == kVscDone && (parameter & kAdjustReportFrequencies) &&
        value.count >= kAdjustReadWords)
        ReportFrequencies(lib, value);
    CopyRecordOut(value, record, room);
    return result;
}

std::int32_t EndAdjust(LibraryState& lib, std::uint16_t parameter) {
    if (!lib.adjust_active) return kVscNoCardOrState;
    // A store that fails is reported; the close asked for still happens, so that the driver's
    // mode services are not held up by an applet that does not look at the result.
    const bool stored = !(parameter & kEndAdjustStore) || StoreAdjustment(lib);
    if (parameter & kEndAdjustClose) {
        lib.adjust_active = 0;
        AdjustmentState& state = lib.adjustment;
        config::ReadAdjustedTiming(lib, ActiveProfile(lib), state.adjusted, state.base,
                                   state.scale);
        ProgramAdjustedTiming(lib);
    }
    return stored ? kVscDone : kVscNotStored;
}

}  // namespace vidsyn::adjust
