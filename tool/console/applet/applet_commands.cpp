// The control applet's console commands: each calls one function through the exported VSC
// entry, as a control applet does, and prints the result with its meaning and the record as
// the library filled it. `vsc` makes any raw call; the others are the applet's questions in
// plain words (status, card, mode, monitor, resolutions, depths, rates, notify).
#include "tool/console/applet/applet_commands.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>
#include <vector>

#include "tool/console/applet/applet_output.h"
#include "tool/console/record_bytes.h"
#include "vidsyn/adjust/query_functions.h"
#include "vidsyn/adjust/vsc_entry.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/vidsyn.h"

namespace vidsyn_tool {

namespace {

using namespace vidsyn::adjust;

// The buffer of a raw call is always this much longer than the part shown. Four bytes given to a
// function without a known record size make a buffer of 68 bytes, of which 4 are printed.
constexpr std::size_t kRecordRoom = 64;  // zeros behind a raw record
// ResolutionsCommand uses this both as the size of its array and as the bound of its loop, so the
// two cannot drift apart.
constexpr std::uint16_t kListRoom = 50;  // entries offered to the list functions

// The library's entry takes its data as a pointer, but the notify function expects a plain number
// in that place. Widening through uintptr_t makes the conversion well formed where pointers are
// wider than 32 bits. The result is not an address and must not be read through.
void* DataNumber(std::uint32_t value) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(value));
}

// The text ends at its first zero byte or at the field's size, whichever comes first, so a field
// filled to its last byte is handled too.
std::string TextField(const char* text, std::size_t size) {
    return std::string(text, strnlen(text, size));
}

// --- vsc FUNCTION [PARAMETER] [RECORD-BYTES] [--window N]

// The bytes a function reads or writes, for showing the record after a raw call.
std::size_t RecordSize(std::uint16_t function, std::uint32_t parameter) {
    // For the two list functions the caller states the room in bytes in the low 16 bits of the
    // parameter, so a parameter of 48 shows 48 bytes. The 0 for other functions means that no size
    // is known, and only the bytes the user typed are shown.
    switch (function) {
        case kVscGetLibraryVersion:
            return sizeof(VersionInfo);
        case kVscGetStatusText:
            return kStatusTextSize;
        case kVscGetCardInfo:
            return sizeof(CardInfo);
        case kVscGetModeInfo:
            return sizeof(ModeInfo);
        case kVscListResolutions:
        case kVscListDepths:
            return parameter & 0xFFFF;
        case kVscGetModeRates:
            return sizeof(ModeRates);
        case kVscBeginAdjust:
            return sizeof(AdjustBegin);
        case kVscAdjust:
            return sizeof(AdjustValue);
        case kVscGetMonitorInfo:
            return sizeof(MonitorInfo);
        default:
            return 0;
    }
}

}  // namespace

CommandStatus VscCommand(Console& console, CommandWords& words) {
    std::uint32_t window = 0, function = 0, parameter = 0, data_value = 0;
    if (!TakeNumberOption(console, words, "--window", window, nullptr))
        return CommandStatus::kBadUsage;
    std::vector<unsigned char> given;
    if (words.empty() || words.size() > 3 || !ParseUnsigned(words[0], function) ||
        function > 0xFFFF || window > 0xFFFF ||
        (words.size() >= 2 && !ParseUnsigned(words[1], parameter)))
        return SyntaxError(console);
    const bool number_data = function == kVscSetNotify;
    if (words.size() == 3 &&
        (number_data ? !ParseUnsigned(words[2], data_value) : !ParseHexBytes(words[2], given)))
        return SyntaxError(console);
    const auto function16 = static_cast<std::uint16_t>(function);
    const std::size_t shown = std::max(given.size(), RecordSize(function16, parameter));
    std::vector<unsigned char> record(shown + kRecordRoom, 0);
    std::copy(given.begin(), given.end(), record.begin());
    void* data = number_data ? DataNumber(data_value) : (given.empty() ? nullptr : record.data());
    const std::int32_t result =
        VSC(static_cast<std::uint16_t>(window), function16, parameter, data);
    nlohmann::ordered_json fields;
    fields["window"] = window;
    fields["number"] = function;
    fields["parameter"] = parameter;
    if (number_data)
        fields["data"] = data_value;
    else
        fields["record"] = data ? HexBytes(record.data(), shown) : "";
    if (function16 == kVscGetStatusText && data && result > 0)
        fields["text"] = TextField(reinterpret_cast<const char*>(record.data()), shown);
    PrintVscResult(console, "VSC " + VscFunctionName(function16), function16, result,
                   {{"call", fields, {"parameter", "data"}}});
    return CommandStatus::kDone;
}

// --- The applet's questions.

CommandStatus StatusCommand(Console& console, CommandWords& words) {
    if (!words.empty()) return UsageError(console, "status takes no arguments");
    // The extra byte stays zero, so the text is closed even if the library fills the whole size.
    char text[kStatusTextSize + 1] = {};
    const std::int32_t result = VSC(0, kVscGetStatusText, 0, text);
    const std::string status = result > 0 ? TextField(text, kStatusTextSize) : "";
    // JSON output carries the text as the library wrote it, with its tabs and line ends. The
    // clean-up further down is for reading on a terminal.
    if (console.json()) {
        PrintVscResult(console, "GetStatusText", kVscGetStatusText, result,
                       {{"status", {{"text", status}}}});
        return CommandStatus::kDone;
    }
    PrintVscResult(console, "GetStatusText", kVscGetStatusText, result, {});
    std::istringstream lines(status);
    // Splitting at the newline leaves a carriage return at the end of each line, which would upset
    // a terminal, so it is dropped. A line "a<tab>b" followed by both line end characters comes
    // out as "  | a b".
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        for (char& c : line)
            if (c == '\t') c = ' ';
        console.out() << "  | " << line << "\n";
    }
    return CommandStatus::kDone;
}

CommandStatus CardCommand(Console& console, CommandWords& words) {
    if (!words.empty()) return UsageError(console, "card takes no arguments");
    CardInfo card = {};
    card.count = 5;
    const std::int32_t result = VSC(0, kVscGetCardInfo, 0, &card);
    // The fields are collected before the result is looked at, but they are printed only in the
    // success branch.
    nlohmann::ordered_json fields;
    fields["count"] = card.count;
    fields["card_id"] = card.card_id;
    fields["processor"] = card.processor;
    fields["dac_type"] = card.dac_type;
    fields["pll"] = card.pll;
    // Refused (no identified card), the record holds nothing the library wrote.
    if (result < 0)
        PrintVscResult(console, "GetCardInfo", kVscGetCardInfo, result, {},
                       "the card is not one the library knows (see vidsyn machine)");
    else
        PrintVscResult(console, "GetCardInfo", kVscGetCardInfo, result,
                       {{"card", fields, {"card_id"}}});
    return CommandStatus::kDone;
}

CommandStatus ModeCommand(Console& console, CommandWords& words) {
    if (!words.empty()) return UsageError(console, "mode takes no arguments");
    ModeInfo info = {};
    info.count = 26;
    const std::int32_t result = VSC(0, kVscGetModeInfo, 0, &info);
    nlohmann::ordered_json fields;
    fields["count"] = info.count;
    fields["width"] = info.width;
    fields["height"] = info.height;
    fields["bpp"] = info.bpp;
    fields["h_khz"] = info.h_khz;
    fields["v_hz"] = info.v_hz;
    // The field's own size is the limit here, so the name is taken correctly with or without a
    // closing zero.
    fields["monitor_name"] = TextField(info.monitor_name, sizeof info.monitor_name);
    PrintVscResult(console, "GetModeInfo", kVscGetModeInfo, result, {{"mode", fields}});
    return CommandStatus::kDone;
}

CommandStatus MonitorCommand(Console& console, CommandWords& words) {
    std::string name;
    // Monitor names may contain spaces, so the words are joined again with one space between them:
    // the words "Demo" and "17" ask for "Demo 17". No words at all leave the name empty.
    for (const auto& word : words) name += (name.empty() ? "" : " ") + word;
    MonitorInfo info = {};
    // A name as long as the field is refused too, because one byte must remain for the closing
    // zero. The copy below does not write that zero; it comes from the record having been cleared.
    if (name.size() >= sizeof info.monitor_name)
        return UsageError(console, "a monitor name holds at most 41 characters");
    info.count = sizeof info;
    std::memcpy(info.monitor_name, name.c_str(), name.size());
    const std::int32_t result = VSC(0, kVscGetMonitorInfo, 0, &info);
    // The name is shown from the record after the call and not from the words, so the output has
    // whatever name the library left there.
    nlohmann::ordered_json fields;
    fields["count"] = info.count;
    fields["monitor_name"] = TextField(info.monitor_name, sizeof info.monitor_name);
    fields["x_size"] = info.x_size;
    fields["y_size"] = info.y_size;
    fields["max_khz"] = info.max_khz;
    fields["min_khz"] = info.min_khz;
    PrintVscResult(console, "GetMonitorInfo", kVscGetMonitorInfo, result, {{"monitor", fields}});
    return CommandStatus::kDone;
}

CommandStatus ResolutionsCommand(Console& console, CommandWords& words) {
    std::uint32_t filter = 0;
    if (words.size() > 1 || (words.size() == 1 && !ParseUnsigned(words[0], filter)) ||
        filter > 0xFFFF)
        return SyntaxError(console);
    ResolutionEntry entries[kListRoom] = {};
    entries[0].bpp = static_cast<std::uint16_t>(filter);
    const std::int32_t result = VSC(0, kVscListResolutions, sizeof entries, entries);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    std::string text;
    for (std::int32_t i = 0; i < result && i < kListRoom; ++i) {
        list.push_back(
            {{"width", entries[i].width}, {"height", entries[i].height}, {"bpp", entries[i].bpp}});
        text += (text.empty() ? "" : ", ") + std::to_string(entries[i].width) + "x" +
                std::to_string(entries[i].height) + "x" + std::to_string(entries[i].bpp);
    }
    if (console.json()) {
        PrintVscResult(console, "ListResolutions", kVscListResolutions, result,
                       {{"list", {{"filter", filter}, {"resolutions", list}}}});
    } else {
        PrintVscResult(console, "ListResolutions", kVscListResolutions, result, {});
        console.out() << "  resolutions" << (filter ? " of " + std::to_string(filter) + " bpp" : "")
                      << ": " << (text.empty() ? "none" : text) << "\n";
    }
    return CommandStatus::kDone;
}

CommandStatus DepthsCommand(Console& console, CommandWords& words) {
    if (!words.empty()) return UsageError(console, "depths takes no arguments");
    std::uint16_t depths[8] = {};
    // As with the resolutions, the room is given in bytes: eight 16-bit entries make 16.
    const std::int32_t result = VSC(0, kVscListDepths, sizeof depths, depths);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    std::string text;
    // The 8 must match the length of the array above. A refusal gives a negative result and so an
    // empty list.
    for (std::int32_t i = 0; i < result && i < 8; ++i) {
        list.push_back(depths[i]);
        text += (text.empty() ? "" : ", ") + std::to_string(depths[i]);
    }
    if (console.json()) {
        PrintVscResult(console, "ListDepths", kVscListDepths, result,
                       {{"list", {{"depths", list}}}});
    } else {
        PrintVscResult(console, "ListDepths", kVscListDepths, result, {});
        console.out() << "  depths (bits per pixel): " << (text.empty() ? "none" : text) << "\n";
    }
    return CommandStatus::kDone;
}

CommandStatus RatesCommand(Console& console, CommandWords& words) {
    ModeRates rates = {};
    if (words.size() != 1 || !ParseModeTriple(words[0], rates.width, rates.height, rates.bpp))
        return SyntaxError(console);
    rates.count = 6;
    const std::int32_t result = VSC(0, kVscGetModeRates, 0, &rates);
    nlohmann::ordered_json fields;
    fields["width"] = rates.width;
    fields["height"] = rates.height;
    fields["bpp"] = rates.bpp;
    fields["h_freq"] = rates.h_freq;
    fields["v_freq"] = rates.v_freq;
    std::string reason;
    if (result == 0)
        reason = "h_freq in 100 Hz, v_freq in 0.1 Hz: " + KilohertzText(rates.h_freq * 100u) +
                 ", " + DecihertzText(rates.v_freq);
    else if (result == kVscNotAcceptable)
        reason = "the active mode table has no such mode (see: resolutions)";
    PrintVscResult(console, "GetModeRates", kVscGetModeRates, result, {{"rates", fields}}, reason);
    return CommandStatus::kDone;
}

namespace {

// --- notify add|remove WINDOW MESSAGE [WORD]

nlohmann::ordered_json NotifyTable(const vidsyn::LibraryState& lib) {
    // The entries are read directly from the library's state, not through a VSC call. The loop is
    // bounded by the count and by the size of the table, so it cannot run past the array.
    nlohmann::ordered_json table = nlohmann::ordered_json::array();
    for (int i = 0; i < lib.notify_count && i < vidsyn::kMaxNotifications; ++i)
        table.push_back({{"window", lib.notify[i].window},
                         {"message", lib.notify[i].message},
                         {"word", lib.notify[i].word_param}});
    return table;
}

}  // namespace

CommandStatus NotifyCommand(Console& console, CommandWords& words) {
    std::uint32_t window = 0, message = 0, word = 0;
    if (words.size() < 3 || words.size() > 4 || (words[0] != "add" && words[0] != "remove") ||
        !ParseUnsigned(words[1], window) || window > 0xFFFF || !ParseUnsigned(words[2], message) ||
        (words.size() == 4 &&
         (words[0] != "add" || !ParseUnsigned(words[3], word) || word > 0xFFFF)))
        return SyntaxError(console);
    const bool add = words[0] == "add";
    if (add && message > 0xFFFF) return UsageError(console, "MESSAGE is a 16-bit number");
    const std::uint32_t parameter = add ? (1u | (word << 16)) : 0u;
    const std::int32_t result =
        VSC(static_cast<std::uint16_t>(window), kVscSetNotify, parameter, DataNumber(message));
    nlohmann::ordered_json fields;
    fields["window"] = window;
    fields["parameter"] = parameter;
    fields["data"] = message;
    std::string reason;
    if (result == kVscNotAcceptable)
        reason = window == 0 ? "window 0 is never registered"
                 : add       ? "the table holds 10 entries already"
                             : "no entry of that window matches";
    const nlohmann::ordered_json table = NotifyTable(console.library());
    if (console.json()) {
        fields["table"] = table;
        PrintVscResult(console, "SetNotify", kVscSetNotify, result, {{"notify", fields}}, reason);
        return CommandStatus::kDone;
    }
    PrintVscResult(console, "SetNotify", kVscSetNotify, result,
                   {{"notify", fields, {"window", "parameter", "data"}}}, reason);
    std::ostream& out = console.out();
    out << "  registered:" << (table.empty() ? " none" : "") << "\n";
    for (const auto& entry : table)
        out << "    window " << Hex(entry["window"].get<std::uint32_t>(), 4) << "  message "
            << Hex(entry["message"].get<std::uint32_t>(), 4) << "  word "
            << Hex(entry["word"].get<std::uint32_t>(), 4) << "\n";
    return CommandStatus::kDone;
}

}  // namespace vidsyn_tool
