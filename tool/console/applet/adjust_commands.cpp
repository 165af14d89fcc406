// "adjust begin|get|set|reset|end": the control applet's live picture adjustment through VSC
// functions 19 to 21. Reading a value shows it with its range, the base timing's value and
// the frequencies of the adjusted timing; a refused step says why.
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "simpc/folder_lock.h"
#include "simpc/simulated_pc.h"
#include "tool/base/frequency_text.h"
#include "tool/console/applet/applet_commands.h"
#include "tool/console/applet/applet_output.h"
#include "tool/machine/entry_problem.h"
#include "tool/machine/machine_session.h"
#include "vidsyn/adjust/geometry_adjustment.h"
#include "vidsyn/adjust/vsc_entry.h"
#include "vidsyn/config/timing_reader.h"
#include "vidsyn/profile/profile_locations.h"
#include "vidsyn/profile/profile_reader.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/vidsyn.h"

namespace vidsyn_tool {

namespace {

using namespace vidsyn::adjust;

// One row ties together the word the user types, the sub-code that goes to the library and the
// text shown with the value. The name also serves as the record's name in the printed result.
struct ValueName {
    const char* name;
    std::uint16_t sub_code;
    const char* meaning;
};

// Begin walks this table to show all the values after opening an adjustment, so the order here is
// the order of that report.
constexpr ValueName kValues[] = {
    {"hsize", kAdjustHorizontalSize, "horizontal size (larger: shorter line, wider picture)"},
    {"vsize", kAdjustVerticalSize, "vertical size (larger: fewer lines, taller picture)"},
    {"hpos", kAdjustHorizontalPosition, "horizontal position, % of the free blanking"},
    {"vpos", kAdjustVerticalPosition, "vertical position, % of the free blanking"},
};

// The match is exact. The nullptr for an unknown word is what Get and Set turn into their usage
// error, and a found row is static, so the pointer stays valid.
const ValueName* FindValue(const std::string& name) {
    for (const ValueName& value : kValues)
        if (name == value.name) return &value;
    return nullptr;
}

// Sizes and positions follow different rules throughout: a size is limited by the monitor's
// frequencies and reads back shifted by one, while a position is a percentage from 0 to 100.
bool IsSize(std::uint16_t sub_code) {
    return sub_code == kAdjustHorizontalSize || sub_code == kAdjustVerticalSize;
}

// The ordered JSON type keeps the fields in the order they are set here. The two frequencies mean
// something only if the request carried kAdjustReportFrequencies, which is why they depend on a
// flag.
nlohmann::ordered_json ValueFields(const AdjustValue& record, bool with_frequencies) {
    nlohmann::ordered_json fields;
    fields["value"] = record.value;
    fields["range"] = record.range;
    fields["base_value"] = record.base_value;
    if (with_frequencies) {
        fields["h_freq_tenths_hz"] = record.h_freq;
        fields["v_freq_tenths_hz"] = record.v_freq;
    }
    return fields;
}

// "31.47 kHz horizontal, 59.94 Hz vertical". The record's refresh is cut to tenths of a hertz
// (59.94 comes back as 599); the text works it out again from the record's line frequency and
// the adjusted timing's total, as the picture and check do, so that one refresh reads the same
// everywhere. The JSON fields keep the record's own numbers.
std::string RecordFrequencies(Console& console, const AdjustValue& record) {
    const std::uint32_t v_total =
        static_cast<std::uint16_t>(console.library().adjustment.adjusted.v_total);
    const std::string vertical =
        v_total != 0 ? HertzText(static_cast<std::uint32_t>(
                           (std::uint64_t{record.h_freq} * 100u + v_total / 2) / v_total))
                     : DecihertzText(record.v_freq);
    return FrequencyText(record.h_freq, 10, FrequencyUnit::kKilohertz) + " horizontal, " +
           vertical + " vertical";
}

// Why the library refused a wrong-state request.
std::string WrongStateReason(Console& console, bool beginning) {
    // The library gives one result code for several causes, so the card is checked first: without
    // an identified card, advice about opening or closing an adjustment would mislead. After that
    // the cause depends on the request, since a begin is refused when an adjustment is open and
    // the other steps when none is.
    if (vidsyn::ActiveProfile(console.library()).card_id == -1) return "no identified card";
    return beginning ? "an adjustment is open already (adjust end --close ends it)"
                     : "no adjustment is open (adjust begin opens one)";
}

// Why the monitor's limits refuse a size: the check the library made, made again on the total
// the step asked for.
std::string SizeRefusal(Console& console, std::uint16_t sub_code, std::uint16_t value) {
    vidsyn::LibraryState& lib = console.library();
    vidsyn::DisplayProfile& profile = vidsyn::ActiveProfile(lib);
    vidsyn::TimingParams timing = lib.adjustment.adjusted;
    if (sub_code == kAdjustHorizontalSize)
        timing.h_total = static_cast<std::int16_t>(lib.adjustment.h_total_max - value - 1);
    else
        timing.v_total = static_cast<std::int16_t>(lib.adjustment.v_total_max - value - 1);
    const std::uint32_t h_hz = vidsyn::config::HorizontalFrequency(lib, profile, timing);
    const auto v_total = static_cast<std::uint16_t>(timing.v_total);
    const std::string totals = "a total of " +
                               std::to_string(static_cast<std::uint16_t>(timing.h_total)) + " x " +
                               std::to_string(v_total) + " gives " + KilohertzText(h_hz) + " and " +
                               FrequencyText(h_hz, v_total, FrequencyUnit::kHertz) + ": ";
    const std::string nominal = HertzText(timing.hz);
    switch (vidsyn::config::CheckFrequencyLimits(lib, profile, timing)) {
        case vidsyn::config::kNoMonitorLimits:
            return "MONITOR.INI gives no maxKHz or minKHz for \"" +
                   std::string(profile.monitor_name) + "\"";
        case vidsyn::config::kAboveMaxKhz:
            return totals + "outside the monitor's frequency limits (above its maxKHz + 1 %)";
        case vidsyn::config::kBelowMinKhz:
            return totals + "outside the monitor's frequency limits (below its minKHz + 1 %)";
        case vidsyn::config::kRefreshTooHigh:
            return totals +
                   "outside the monitor's frequency limits (refresh above 110 % of the "
                   "mode's " +
                   nominal + ")";
        case vidsyn::config::kRefreshTooLow:
            return totals +
                   "outside the monitor's frequency limits (refresh below 90 % of the "
                   "mode's " +
                   nominal + ")";
        default:
            return "value out of range";
    }
}

// The size values "adjust set" accepts: the library checks a size only against the monitor's
// frequency limits (the range it reports bounds nothing), so the accepted values are those
// whose total passes that check. Frequencies rise as the total shrinks, so they form one run
// of values, found by halving from both ends; none when no value passes.
struct SizeSpan {
    // Both ends belong to the span, so low equal to high means exactly one accepted value. An
    // empty span cannot be expressed here; AcceptedSizes returns nullopt for that.
    std::uint16_t low = 0, high = 0;
};

std::optional<SizeSpan> AcceptedSizes(Console& console, std::uint16_t sub_code) {
    vidsyn::LibraryState& lib = console.library();
    vidsyn::DisplayProfile& profile = vidsyn::ActiveProfile(lib);
    const bool horizontal = sub_code == kAdjustHorizontalSize;
    const std::uint16_t total_max =
        horizontal ? lib.adjustment.h_total_max : lib.adjustment.v_total_max;
    if (total_max < 2) return std::nullopt;
    // The code a set of value v would meet (the library's set: total = total_max - v - 1).
    auto code_of = [&](std::uint32_t v) {
        vidsyn::TimingParams timing = lib.adjustment.adjusted;
        const auto total = static_cast<std::int16_t>(total_max - v - 1);
        (horizontal ? timing.h_total : timing.v_total) = total;
        return vidsyn::config::CheckFrequencyLimits(lib, profile, timing);
    };
    auto too_small = [](std::uint16_t code) {  // the total too long: frequencies too low
        return code == vidsyn::config::kRefreshTooLow || code == vidsyn::config::kBelowMinKhz;
    };
    // The probes are the tool's own reads: the trace shows the library's work, not them.
    simpc::SimulatedPc& pc = console.pc();
    const bool tracing = pc.trace().enabled;
    pc.set_trace_enabled(false);
    const std::uint32_t last = total_max - 2u;  // the smallest total, 1
    std::uint32_t lo = 0, hi = last;            // the first value not too small
    while (lo < hi) {
        const std::uint32_t mid = (lo + hi) / 2;
        if (too_small(code_of(mid)))
            lo = mid + 1;
        else
            hi = mid;
    }
    std::uint32_t top_lo = lo, top_hi = last;  // the last value not too large
    while (top_lo < top_hi) {
        const std::uint32_t mid = (top_lo + top_hi + 1) / 2;
        const std::uint16_t code = code_of(mid);
        if (code == vidsyn::config::kWithinLimits || too_small(code))
            top_lo = mid;
        else
            top_hi = mid - 1;
    }
    const bool any = code_of(lo) == vidsyn::config::kWithinLimits;
    pc.set_trace_enabled(tracing);
    if (!any) return std::nullopt;
    return SizeSpan{static_cast<std::uint16_t>(lo), static_cast<std::uint16_t>(top_lo)};
}

// "adjust set takes 15..203" for a size, in the set command's own values.
std::string AcceptedText(Console& console, std::uint16_t sub_code) {
    // The search runs anew on each call, because the answer depends on the current adjusted timing
    // and on the monitor of the active profile.
    const std::optional<SizeSpan> span = AcceptedSizes(console, sub_code);
    if (!span) return "adjust set takes no value: no total is within the monitor's limits";
    return "adjust set takes " + std::to_string(span->low) + ".." + std::to_string(span->high) +
           " (the totals within the monitor's limits)";
}

// An empty text means there is nothing to explain: either the step succeeded or its code has no
// sentence here. The state and TV codes are settled first, because the size check further down
// needs an open adjustment to work on.
std::string SetRefusal(Console& console, std::int32_t result, std::uint16_t sub_code,
                       std::uint16_t value) {
    if (result == kVscNoCardOrState) return WrongStateReason(console, false);
    if (result == kVscNotProvided) return "the TV output offers no size adjustment";
    if (result != kVscNotAcceptable) return "";
    if (!IsSize(sub_code)) return "value out of range: a position is 0 to 100 %";
    return SizeRefusal(console, sub_code, value) + "; " + AcceptedText(console, sub_code);
}

// Reads one value with the frequencies of the adjusted timing; prints it.
void ReportValue(Console& console, const ValueName& value, const std::string& title,
                 std::int32_t* result_out = nullptr) {
    AdjustValue record = {};
    record.count = 8;
    const std::int32_t result =
        VSC(0, kVscAdjust, value.sub_code | kAdjustReportFrequencies, &record);
    if (result_out) *result_out = result;
    std::string reason;
    if (result == 0 && IsSize(value.sub_code))
        reason = std::string(value.meaning) + ": " + std::to_string(record.value) + ", base " +
                 std::to_string(record.base_value) + "; " + AcceptedText(console, value.sub_code) +
                 ", and a value set reads back one higher; " + RecordFrequencies(console, record);
    else if (result == 0)
        reason = std::string(value.meaning) + ": " + std::to_string(record.value) + " of 0.." +
                 std::to_string(record.range) + ", base " + std::to_string(record.base_value) +
                 "; " + RecordFrequencies(console, record);
    else if (result == kVscNoCardOrState)
        reason = WrongStateReason(console, false);
    else if (result == kVscNotProvided)
        reason = "the TV output offers no size adjustment";
    nlohmann::ordered_json fields = ValueFields(record, true);
    if (result == 0 && IsSize(value.sub_code)) {
        const std::optional<SizeSpan> span = AcceptedSizes(console, value.sub_code);
        fields["accepted_min"] = span ? nlohmann::ordered_json(span->low) : nullptr;
        fields["accepted_max"] = span ? nlohmann::ordered_json(span->high) : nullptr;
    }
    PrintVscResult(console, title, kVscAdjust, result, {{value.name, fields}}, reason);
}

CommandStatus Begin(Console& console, CommandWords& words) {
    AdjustBegin record = {};
    record.count = 28;
    if (words.size() > 1 ||
        (words.size() == 1 && !ParseModeTriple(words[0], record.width, record.height, record.bpp)))
        return SyntaxError(console);
    const std::int32_t result = VSC(0, kVscBeginAdjust, 0, &record);
    std::string reason;
    const ModeRequest& mode = console.library().current_mode;
    if (result == kVscNoCardOrState) reason = WrongStateReason(console, true);
    if (result == kVscNotAcceptable)
        reason = "the current mode is " + std::to_string(mode.width) + "x" +
                 std::to_string(mode.height) + "x" + std::to_string(mode.bpp);
    nlohmann::ordered_json fields;
    fields["monitor_name"] = std::string(record.monitor_name, strnlen(record.monitor_name, 40));
    PrintVscResult(console, "BeginAdjust", kVscBeginAdjust, result, {{"begin", fields}}, reason);
    if (result == 0 && !console.json())
        for (const ValueName& value : kValues)
            ReportValue(console, value, "  Adjust get " + std::string(value.name));
    return CommandStatus::kDone;
}

CommandStatus Get(Console& console, CommandWords& words) {
    const ValueName* value = words.size() == 1 ? FindValue(words[0]) : nullptr;
    if (!value) return SyntaxError(console);
    ReportValue(console, *value, "Adjust get " + words[0]);
    return CommandStatus::kDone;
}

// Sets a value (sub-code 0: the reset) and shows the outcome.
CommandStatus SetValue(Console& console, std::uint16_t sub_code, std::uint16_t value, bool preview,
                       const std::string& title) {
    std::uint16_t parameter = kAdjustSet | kAdjustReportFrequencies | sub_code;
    if (preview) parameter |= kAdjustPreviewOnly;
    AdjustValue record = {};
    record.count = 8;
    record.value = value;
    const std::int32_t result = VSC(0, kVscAdjust, parameter, &record);
    std::string reason = SetRefusal(console, result, sub_code, value);
    if (result == 0) {
        reason = RecordFrequencies(console, record) +
                 (preview ? "; not programmed (--preview): the next step without it programs "
                            "every change"
                          : "; programmed");
        // A size is read back as the distance of the total from its largest (the set takes
        // one more off): say so when the value read differs from the one given.
        AdjustValue back = {};
        back.count = 8;
        if (sub_code != kAdjustReset && VSC(0, kVscAdjust, sub_code, &back) == 0 &&
            back.value != value)
            reason += "; it reads back as " + std::to_string(back.value) +
                      (IsSize(sub_code) ? " (a size reads one more than the value set)"
                                        : " (the porches take whole pixels or lines, and a "
                                          "position reads cut to a whole percent)");
    }
    nlohmann::ordered_json fields;
    fields["parameter"] = parameter;
    fields["value"] = record.value;  // a refused size writes the current value back
    if (result == 0) {
        fields["h_freq_tenths_hz"] = record.h_freq;
        fields["v_freq_tenths_hz"] = record.v_freq;
    }
    PrintVscResult(console, title, kVscAdjust, result, {{"set", fields, {"parameter"}}}, reason);
    return CommandStatus::kDone;
}

CommandStatus Set(Console& console, CommandWords& words) {
    const bool preview = TakeFlag(words, "--preview");
    std::uint32_t value = 0;
    const ValueName* name = words.size() == 2 ? FindValue(words[0]) : nullptr;
    if (!name || !ParseUnsigned(words[1], value) || value > 0xFFFF) return SyntaxError(console);
    SetValue(console, name->sub_code, static_cast<std::uint16_t>(value), preview,
             "Adjust set " + words[0] + " " + words[1]);
    if (!console.json()) ReportValue(console, *name, "  Adjust get " + words[0]);
    return CommandStatus::kDone;
}

CommandStatus Reset(Console& console, CommandWords& words) {
    const bool preview = TakeFlag(words, "--preview");
    if (!words.empty()) return SyntaxError(console);
    return SetValue(console, kAdjustReset, 0, preview, "Adjust reset");
}

// The current mode's line in ADJUST.INI, as the library's reader finds it.
std::string StoredLine(Console& console) {
    vidsyn::LibraryState& lib = console.library();
    vidsyn::DisplayProfile& profile = vidsyn::ActiveProfile(lib);
    const std::string section = "card1 & " + std::string(profile.monitor_name);
    const int row = profile.cur_mode;
    const std::string key = row >= 0 && row <= vidsyn::kMaxModes ? profile.modes[row].name : "";
    const std::string path = vidsyn::profile::ProfileFilePath(
        lib, profile, vidsyn::profile::ProfileFile::kAdjustFile, nullptr);
    char value[64] = {};
    vidsyn::profile::ProfileGetString(lib, section.c_str(), key.c_str(), "", value, sizeof value,
                                      path.c_str());
    if (!value[0]) return "";
    return "[" + section + "] " + key + "=" + value;
}

// Why ADJUST.INI cannot be written when the file itself says so (no folder for it, a link, a
// folder, read-only); empty otherwise.
std::string AdjustFileProblem(Console& console) {
    vidsyn::LibraryState& lib = console.library();
    const std::string path = vidsyn::profile::ProfileFilePath(
        lib, vidsyn::ActiveProfile(lib), vidsyn::profile::ProfileFile::kAdjustFile, nullptr);
    std::string problem = EntryProblem(console.pc().drives(), path);
    if (problem.empty() && !console.pc().drives().HostPath(path.c_str(), true))
        problem = "it is in a folder that is not there";
    return problem.empty() ? "" : path + ": " + problem;
}

CommandStatus End(Console& console, CommandWords& words) {
    const bool store = TakeFlag(words, "--store");
    const bool close = TakeFlag(words, "--close");
    if (!words.empty()) return SyntaxError(console);
    const std::uint16_t parameter = (store ? kEndAdjustStore : 0) | (close ? kEndAdjustClose : 0);
    // A store holds the machine folder's write lock, so that stores and other programs'
    // writes into the folder never interleave and none is lost. The line is read back before
    // the lock goes, so that the report is of this store and not of a writer that came after.
    std::unique_ptr<simpc::FolderLock> lock;
    const simpc::DosDrives& drives = console.pc().drives();
    if (store && !drives.host_mode()) {
        lock = std::make_unique<simpc::FolderLock>(drives.machine_root(), simpc::kWriteLockFileName,
                                                   /*wait=*/true);
        if (!lock->held()) {
            const std::string message = lock->file().string() + " " + lock->problem() +
                                        "; nothing was stored, and the adjustment is still open";
            return CommandFailure(console, message);
        }
    }
    const std::int32_t result = VSC(0, kVscEndAdjust, parameter, nullptr);
    const bool failed = result == kVscNotStored;
    const std::string line = (result == 0 || failed) && store ? StoredLine(console) : "";
    lock.reset();
    std::string reason;
    nlohmann::ordered_json fields;
    fields["parameter"] = parameter;
    if (result == kVscNoCardOrState) reason = WrongStateReason(console, false);
    if ((result == 0 || failed) && store) {
        fields["stored"] = line;
        const std::string problem = failed && line.empty() ? AdjustFileProblem(console) : "";
        if (failed)
            reason = "ADJUST.INI could not be written" +
                     (!problem.empty() ? ": " + problem
                      : line.empty()   ? std::string(": it holds no line for the mode")
                                       : "; it still holds " + line);
        else
            reason = line.empty() ? "ADJUST.INI could not be written: the line is not there"
                                  : "ADJUST.INI now holds " + line;
        if (!failed && !line.empty() && console.temporary_machine)
            reason += "; without --machine this is a temporary copy of " +
                      ExampleMachineFolder().string() +
                      ", removed when vidsyn ends: make a machine folder of your own (vidsyn "
                      "machine new DIR, then --machine DIR) to keep it";
    }
    if ((result == 0 || failed) && close)
        reason += std::string(reason.empty() ? "" : "; ") +
                  "closed: the stored adjustment is programmed again";
    PrintVscResult(console, "EndAdjust", kVscEndAdjust, result, {{"end", fields, {"parameter"}}},
                   reason);
    return failed ? CommandStatus::kFailed : CommandStatus::kDone;
}

}  // namespace

CommandStatus AdjustCommand(Console& console, CommandWords& words) {
    if (words.empty()) return SyntaxError(console);
    const std::string verb = words[0];
    words.erase(words.begin());
    if (verb == "begin") return Begin(console, words);
    if (verb == "get") return Get(console, words);
    if (verb == "set") return Set(console, words);
    if (verb == "reset") return Reset(console, words);
    if (verb == "end") return End(console, words);
    return SyntaxError(console);
}

}  // namespace vidsyn_tool
