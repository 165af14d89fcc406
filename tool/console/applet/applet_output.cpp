// Printing of VSC results for the control applet's console commands.
#include "tool/console/applet/applet_output.h"

#include <cstdio>
#include <optional>
#include <ostream>

#include "tool/base/frequency_text.h"
#include "tool/base/mode_text.h"
#include "vidsyn/adjust/vsc_entry.h"

namespace vidsyn_tool {

namespace {

using namespace vidsyn::adjust;

// Turns a VSC function's slot number and signed result into words, and prints them as text lines
// or as one JSON object. PrintVscResult takes its wording from VscMeaning, which matches the known
// codes first and then sorts the rest by sign and by whether the function returns a count. A
// negative result also marks the console as refused, which Console::Run uses to turn the command's
// status into a failure.
bool ReturnsCount(std::uint16_t function) {
    return function == kVscGetStatusText || function == kVscListResolutions ||
           function == kVscListDepths || function == kVscFunction12;
}

}  // namespace

std::string VscFunctionName(std::uint16_t function) {
    switch (function) {
        case kVscQueryFunction:
            return "QueryFunction";
        case kVscGetLibraryVersion:
            return "GetLibraryVersion";
        case kVscGetStatusText:
            return "GetStatusText";
        case kVscGetCardInfo:
            return "GetCardInfo";
        case kVscGetModeInfo:
            return "GetModeInfo";
        case kVscSetNotify:
            return "SetNotify";
        case kVscListResolutions:
            return "ListResolutions";
        case kVscListDepths:
            return "ListDepths";
        case kVscGetModeRates:
            return "GetModeRates";
        case kVscBeginAdjust:
            return "BeginAdjust";
        case kVscAdjust:
            return "Adjust";
        case kVscEndAdjust:
            return "EndAdjust";
        case kVscGetMonitorInfo:
            return "GetMonitorInfo";
        default:
            // Slots without a case above, kVscFunction12 among them, are named by their number.
            return "function " + std::to_string(function);
    }
}

std::string VscMeaning(std::uint16_t function, std::int32_t result) {
    switch (result) {
        case kVscNoFunction:
            return "no such function";
        case kVscNoCardOrState:
            // Relies on the adjustment functions' slot numbers lying together from BeginAdjust to
            // EndAdjust; a function numbered between them would get this longer wording too.
            if (function >= kVscBeginAdjust && function <= kVscEndAdjust)
                return "refused: no identified card, or the adjustment is in the wrong state";
            return "refused: no identified card";
        case kVscNotAcceptable:
            return "refused: an argument or record is not acceptable";
        case kVscNotProvided:
            return "not provided here";
        case kVscNotStored:
            return "failed: the adjustment could not be stored";
        default:
            break;
    }
    // Must come before the count test, or an unlisted negative result of ListDepths would read as
    // "a count".
    if (result < 0) return "unexpected result";
    // A result of 3 is "a count" for ListDepths but "unexpected result" for Adjust, where only 0
    // means done.
    if (ReturnsCount(function)) return result == 0 ? "a count: none" : "a count";
    return result == 0 ? "done" : "unexpected result";
}

void PrintVscResult(Console& console, const std::string& name, std::uint16_t function,
                    std::int32_t result, std::initializer_list<RecordPrint> records,
                    const std::string& note) {
    const bool refused = result < 0;
    if (refused) console.NoteRefusal();
    if (console.json()) {
        nlohmann::ordered_json object;
        object["service"] = name;
        object["result"] = result;
        object["meaning"] = VscMeaning(function, result);
        if (!note.empty()) object[refused ? "why" : "note"] = note;
        AddRecordFields(object, records);
        console.EmitJson(object);
        return;
    }
    std::ostream& out = console.out();
    out << name << " -> " << result << " " << VscMeaning(function, result) << "\n";
    if (!note.empty()) out << (refused ? "  why: " : "  ") << note << "\n";
    // An untitled record is left out of the text only; the JSON branch hands over the whole list.
    for (const RecordPrint& record : records)
        if (!record.title.empty()) out << RecordLine(record) << "\n";
}

// The outputs are written only after the text has parsed, so on false they keep the caller's
// values.
bool ParseModeTriple(const std::string& text, std::uint16_t& width, std::uint16_t& height,
                     std::uint16_t& bpp) {
    const std::optional<ModeSize> mode = ParseModeSize(text);
    if (!mode) return false;
    width = mode->width;
    height = mode->height;
    bpp = mode->bpp;
    return true;
}

}  // namespace vidsyn_tool
