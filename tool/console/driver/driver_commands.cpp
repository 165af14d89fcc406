// The display driver's commands of the console: each calls one service through the exported
// VIDSYN entry, as a display driver does, and prints the result code with its meaning and
// the record as the library completed it.
#include "tool/console/driver/driver_commands.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>
#include <sstream>

#include "tool/base/mode_text.h"
#include "tool/base/word_suggestion.h"
#include "tool/console/console_output.h"
#include "tool/console/driver/driver_reports.h"
#include "tool/console/driver/refusal_causes.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/vidsyn.h"

namespace vidsyn_tool {

namespace {

// Parses "1024x768x16".
bool ParseModeText(const std::string& text, ModeRequest& mode) {
    // mode is left untouched when the text does not parse. On success it is cleared first, so the
    // fields not named in the text, such as virtual_width and lines, go to the library as zero.
    const std::optional<ModeSize> size = ParseModeSize(text);
    if (!size) return false;
    mode = ModeRequest{};
    mode.width = size->width;
    mode.height = size->height;
    mode.bpp = size->bpp;
    return true;
}

// WxHxB [--virtual N] -> a request.
bool ParseModeWords(Console& console, CommandWords& words, ModeRequest& mode) {
    // Every failure below has already printed its message, so callers just return kBadUsage. A
    // virtual width of 0 stands for an option that was not given.
    std::uint32_t virtual_width = 0;
    // Taken out first, so that the number after --virtual is not mistaken for the mode or for a
    // surplus word.
    if (!TakeNumberOption(console, words, "--virtual", virtual_width, nullptr)) return false;
    // Looks for leftover options before anything is read as a mode: "--virtal 1280 1024x768x16" is
    // reported as an unknown option, not as a bad mode.
    for (const std::string& word : words) {
        if (word.rfind("--", 0) != 0) continue;
        UsageError(console,
                   "unknown option \"" + word + "\"" + DidYouMean(word, {"--virtual", "--json"}));
        return false;
    }
    if (words.empty()) {
        UsageError(console, "expected a mode as WIDTHxHEIGHTxBPP, for example 1024x768x16");
        return false;
    }
    if (!ParseModeText(words[0], mode)) {
        UsageError(console, "\"" + words[0] +
                                "\" is not a mode: write WIDTHxHEIGHTxBPP or WIDTH,HEIGHT,BPP, "
                                "for example 1024x768x16");
        return false;
    }
    if (words.size() > 1) {
        UsageError(console, "\"" + words[1] + "\" after the mode is not understood");
        return false;
    }
    // Checked before the cast to 16 bits, which would turn 65536 into 0, the same as no virtual
    // width at all.
    if (virtual_width > 0xFFFF) {
        UsageError(console, "--virtual takes at most 65535 pixels");
        return false;
    }
    mode.virtual_width = static_cast<std::uint16_t>(virtual_width);
    return true;
}

}  // namespace

CommandStatus EnableCommand(Console& console, CommandWords& words) {
    std::uint32_t level = 0;
    std::uint32_t count = 13;
    if (!TakeNumberOption(console, words, "--count", count, nullptr))
        return CommandStatus::kBadUsage;
    if (words.size() > 1 || (words.size() == 1 && !ParseUnsigned(words[0], level)) ||
        level > 0xFFFF || count > 0xFFFF)
        return SyntaxError(console);
    DriverInfo info = {};
    info.count = static_cast<std::uint16_t>(count);
    std::int16_t result = VIDSYN(VIDSYN_ENABLE, static_cast<std::uint16_t>(level), &info);
    nlohmann::ordered_json fields;
    fields["count"] = info.count;
    if (info.count >= 5) {
        fields["identified"] = info.identified;
        fields["card_memory"] = info.card_memory;
        fields["depth_mask"] = info.depth_mask;
        fields["one"] = info.one;
    }
    if (info.count >= 13) {
        fields["card_id"] = info.card_id;
        fields["zero"] = info.zero;
        fields["chip_id"] = info.chip_id;
        fields["pll"] = info.pll;
        fields["dac_type"] = info.dac_type;
    }
    PrintServiceResult(console, "Enable", ResultKind::kLevel, result,
                       {{"driver info", fields, {"depth_mask", "card_id", "chip_id"}}});
    return CommandStatus::kDone;
}

CommandStatus InfoCommand(Console& console, CommandWords& words) {
    if (!words.empty()) return UsageError(console, "info takes no arguments");
    LibraryInfo info = {};
    // Asked before the call, while the library state and the record are still as the service will
    // find them; afterwards either may have changed. The text is printed only if the call is then
    // refused.
    const std::string why = RefusalCause(console.library(), VIDSYN_GET_INFO, 0, &info);
    std::int16_t result = VIDSYN(VIDSYN_GET_INFO, 0, &info);
    // One byte longer than the four copied from signature_low onwards, so the last stays zero and
    // ends the string.
    char signature[5] = {};
    std::memcpy(signature, &info.signature_low, 4);
    nlohmann::ordered_json fields;
    fields["signature"] = signature;
    fields["signature_low"] = info.signature_low;
    fields["signature_high"] = info.signature_high;
    fields["interface_version"] = info.interface_version;
    fields["level"] = info.level;
    fields["first_extended"] = info.first_extended;
    fields["last_extended"] = info.last_extended;
    PrintServiceResult(console, "GetInfo", ResultKind::kPlain, result,
                       {{"library info",
                         fields,
                         {"signature_low", "signature_high", "interface_version", "level",
                          "first_extended", "last_extended"}}},
                       why);
    return CommandStatus::kDone;
}

CommandStatus ReserveCommand(Console& console, CommandWords& words) {
    std::uint32_t lines = 0, bytes = 0;
    if (words.size() != 2 || !ParseUnsigned(words[0], lines) || !ParseUnsigned(words[1], bytes) ||
        lines > 0xFFFF)
        return SyntaxError(console);
    MemoryReservation reservation = {0, static_cast<std::uint16_t>(lines), bytes};
    std::int16_t result = VIDSYN(VIDSYN_RESERVE_MEMORY, 0, &reservation);
    nlohmann::ordered_json fields;
    fields["extra_lines"] = reservation.extra_lines;
    fields["reserved_bytes"] = reservation.reserved_bytes;
    PrintServiceResult(console, "ReserveMemory", ResultKind::kPlain, result,
                       {{"reservation", fields}});
    return CommandStatus::kDone;
}

// The same record carries the wish in and the answer out: on result 1 the printed fields describe
// the record after the call, not the size that was typed.
CommandStatus FindCommand(Console& console, CommandWords& words) {
    ModeRequest mode;
    if (!ParseModeWords(console, words, mode)) return CommandStatus::kBadUsage;
    const std::string why = RefusalCause(console.library(), VIDSYN_FIND_MODE, 0, &mode);
    std::int16_t result = VIDSYN(VIDSYN_FIND_MODE, 0, &mode);
    PrintServiceResult(console, "FindMode", ResultKind::kMode, result,
                       {{"mode", ModeFields(&mode)}}, why);
    return CommandStatus::kDone;
}

// Takes the same words as find, but leaves both the service call and the printing to
// ReportModeSet.
CommandStatus SetCommand(Console& console, CommandWords& words) {
    ModeRequest mode;
    if (!ParseModeWords(console, words, mode)) return CommandStatus::kBadUsage;
    ReportModeSet(console, mode);
    return CommandStatus::kDone;
}

CommandStatus ZoomCommand(Console& console, CommandWords& words) {
    bool report = TakeFlag(words, "--report");
    std::uint16_t flags = 0;
    if (words.size() != 1) return SyntaxError(console);
    if (words[0] == "on")
        flags = VIDSYN_ZOOM_ON;
    else if (words[0] == "off")
        flags = 0x0000;
    else if (words[0] == "query")
        flags = VIDSYN_ZOOM_QUERY_STATE;
    else if (words[0] == "caps")
        flags = VIDSYN_ZOOM_QUERY_CAPABILITY;
    else
        return SyntaxError(console);
    if (report) flags |= VIDSYN_REPORT_ONLY;
    ModeRequest mode = {};
    ZoomRequest request = {&mode, 0, 0};
    const std::string why = RefusalCause(console.library(), VIDSYN_ZOOM, flags, &request);
    std::int16_t result = VIDSYN(VIDSYN_ZOOM, flags, &request);
    nlohmann::ordered_json fields = ModeFields(&mode);
    fields["state"] = request.state;
    fields["magnification"] = request.magnification;
    bool query = (flags & (VIDSYN_ZOOM_QUERY_STATE | VIDSYN_ZOOM_QUERY_CAPABILITY)) != 0;
    PrintServiceResult(console, "Zoom " + Hex(flags, 4),
                       query ? ResultKind::kQuery : ResultKind::kPlain, result, {{"zoom", fields}},
                       why);
    return CommandStatus::kDone;
}

CommandStatus OutputCommand(Console& console, CommandWords& words) {
    bool report = TakeFlag(words, "--report");
    std::uint16_t flags = 0;
    if (words.size() != 1) return SyntaxError(console);
    if (words[0] == "tv")
        flags = VIDSYN_OUTPUT_TV;
    else if (words[0] == "monitor")
        flags = 0x0000;
    else if (words[0] == "query")
        flags = VIDSYN_OUTPUT_QUERY;
    else
        return SyntaxError(console);
    if (report) flags |= VIDSYN_REPORT_ONLY;
    ModeRequest mode = {};
    const std::string why = RefusalCause(console.library(), VIDSYN_SELECT_OUTPUT, flags, &mode);
    std::int16_t result = VIDSYN(VIDSYN_SELECT_OUTPUT, flags, &mode);
    PrintServiceResult(console, "SelectOutput " + Hex(flags, 4),
                       flags & VIDSYN_OUTPUT_QUERY ? ResultKind::kQuery : ResultKind::kPlain,
                       result, {{"mode", ModeFields(&mode)}}, why);
    return CommandStatus::kDone;
}

CommandStatus LeaveCommand(Console& console, CommandWords& words) {
    if (!words.empty()) return UsageError(console, "leave takes no arguments");
    // The service gets no record, so there are no fields to print: the outcome is the result code
    // and its meaning alone.
    std::int16_t result = VIDSYN(VIDSYN_LEAVE_MODE, 0, nullptr);
    PrintServiceResult(console, "LeaveMode", ResultKind::kPlain, result, {});
    return CommandStatus::kDone;
}

CommandStatus RestoreCommand(Console& console, CommandWords& words) {
    if (!words.empty()) return UsageError(console, "restore takes no arguments");
    ModeRequest mode = {};
    const std::string why = RefusalCause(console.library(), VIDSYN_RESTORE_MODE, 0, &mode);
    std::int16_t result = VIDSYN(VIDSYN_RESTORE_MODE, 0, &mode);
    // Judged as a mode result, so 1, another size, counts as done here and does not mark the
    // command as refused.
    PrintServiceResult(console, "RestoreMode", ResultKind::kMode, result,
                       {{"mode", ModeFields(&mode)}}, why);
    return CommandStatus::kDone;
}

CommandStatus PowerCommand(Console& console, CommandWords& words) {
    std::uint32_t state = 0;
    if (words.size() != 1 || !ParseUnsigned(words[0], state) || state > 0xFFFF)
        return SyntaxError(console);
    const auto state16 = static_cast<std::uint16_t>(state);
    const std::string why =
        RefusalCause(console.library(), VIDSYN_SET_POWER_STATE, state16, nullptr);
    std::int16_t result = VIDSYN(VIDSYN_SET_POWER_STATE, state16, nullptr);
    PrintServiceResult(console, "SetPowerState " + Hex(state, 4), ResultKind::kPlain, result, {},
                       why);
    return CommandStatus::kDone;
}

CommandStatus ModeNameCommand(Console& console, CommandWords& words) {
    if (!words.empty()) return UsageError(console, "modename takes no arguments");
    // Cleared beforehand, so bytes the service does not write show up as 00 in the dump.
    unsigned char buffer[40] = {};
    const std::string why = RefusalCause(console.library(), VIDSYN_GET_MODE_NAME, 0, buffer);
    std::int16_t result = VIDSYN(VIDSYN_GET_MODE_NAME, 0, buffer);
    nlohmann::ordered_json fields;
    // strnlen stops at the first zero byte or after 40, so a name that fills the buffer without a
    // terminator is not read past its end.
    fields["name"] = std::string(reinterpret_cast<const char*>(buffer),
                                 strnlen(reinterpret_cast<const char*>(buffer), sizeof buffer));
    std::string bytes;
    // Dumps the whole buffer, not just the name, as 80 hex digits, so bytes behind the terminator
    // can be seen too.
    for (unsigned char b : buffer) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        bytes += two;
    }
    fields["bytes"] = bytes;
    PrintServiceResult(console, "GetModeName", ResultKind::kPlain, result, {{"name", fields}}, why);
    return CommandStatus::kDone;
}

}  // namespace vidsyn_tool
