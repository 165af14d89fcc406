// Printing of service results and records for the console commands.
#include "tool/console/console_output.h"

#include <cstdio>
#include <cstring>
#include <ostream>

#include "vidsyn/vidsyn.h"

namespace vidsyn_tool {

// A code with a meaning of its own returns from inside the switch; the others break out to the
// shared end, where -1 is told apart from codes nobody expects.
std::string ResultMeaning(ResultKind kind, std::int32_t result) {
    switch (kind) {
        case ResultKind::kMode:
            if (result == 0) return "done: the wished size";
            if (result == 1) return "done: another size was chosen";
            if (result == 2) return "refused";
            break;
        case ResultKind::kQuery:
            if (result == 0) return "off / no";
            if (result == 1) return "on / yes";
            if (result == 2) return "refused";
            break;
        case ResultKind::kLevel:
            // The level sits on top of 0x1000, so 0x1003 reads as interface level 3.
            if (result >= 0x1000)
                return "enabled, interface level " + std::to_string(result - 0x1000);
            break;
        case ResultKind::kCount:
            return "a count";
        case ResultKind::kPlain:
            if (result == 0) return "done";
            if (result == 2) return "refused";
            break;
    }
    if (result == -1) return "not available (no such service, or not enabled yet)";
    return "unexpected result";
}

// Codes outside the known ones count as refusals too: a kPlain result of 1 is refused, though the
// same 1 is a success for kMode and kQuery.
bool IsRefusal(ResultKind kind, std::int32_t result) {
    switch (kind) {
        case ResultKind::kMode:
        case ResultKind::kQuery:
            return result != 0 && result != 1;
        case ResultKind::kLevel:
            return result < 0x1000;
        case ResultKind::kCount:
            return result < 0;
        case ResultKind::kPlain:
            return result != 0;
    }
    // Reached only when kind holds none of the enumerators; such a result is treated as a refusal.
    return true;
}

std::string RecordLine(const RecordPrint& record) {
    std::string line = "  " + record.title + ":";
    for (auto it = record.fields.begin(); it != record.fields.end(); ++it) {
        line += "  " + it.key() + " ";
        bool hex = false;
        for (const char* name : record.hex_fields) hex = hex || it.key() == name;
        if (it.value().is_number_integer() && hex) {
            // Read as 64 bits first, so that a 32-bit field above 0x7FFFFFFF stays positive and
            // passes the width test below. A value of 0x56 prints as 0x0056, but under chip_id as
            // 0x00000056.
            std::int64_t value = it.value().get<std::int64_t>();
            line += Hex(static_cast<std::uint32_t>(value),
                        value > 0xFFFF || it.key() == "chip_id" ? 8 : 4);
        } else if (it.value().is_string()) {
            // Text is quoted by hand, so it appears as it is; dump() would escape it.
            line.append("\"").append(it.value().get<std::string>()).append("\"");
        } else {
            line += it.value().dump();
        }
    }
    return line;
}

// Assignment by key means a later field replaces an earlier one of the same name, so the first
// record's fields must not reuse "service", "result", "meaning" or "why".
void AddRecordFields(nlohmann::ordered_json& object, std::initializer_list<RecordPrint> records) {
    bool first = true;
    for (const RecordPrint& record : records) {
        if (first) {
            for (auto it = record.fields.begin(); it != record.fields.end(); ++it)
                object[it.key()] = it.value();
        } else {
            object[record.title] = record.fields;
        }
        first = false;
    }
}

void PrintServiceResult(Console& console, const std::string& service, ResultKind kind,
                        std::int32_t result, std::initializer_list<RecordPrint> records,
                        const std::string& why) {
    const bool refused = IsRefusal(kind, result);
    // The commands here return kDone even after a refusal; this mark is what tells the console
    // that the service did not do its work.
    if (refused) console.NoteRefusal();
    const bool with_why = refused && !why.empty();
    if (console.json()) {
        nlohmann::ordered_json object;
        object["service"] = service;
        object["result"] = result;
        object["meaning"] = ResultMeaning(kind, result);
        if (with_why) object["why"] = why;
        AddRecordFields(object, records);
        console.EmitJson(object);
        return;
    }
    std::ostream& out = console.out();
    out << service << " -> " << result;
    // The cast to 16 bits shows the code as a word: -1 prints as 0xFFFF, not as eight digits.
    if (kind == ResultKind::kLevel)
        out << " (" << Hex(static_cast<std::uint16_t>(result), 4) << ")";
    out << " " << ResultMeaning(kind, result) << "\n";
    if (with_why) out << "  why: " << why << "\n";
    // An empty title drops the record from the text only; the JSON branch above has already taken
    // its fields if it came first.
    for (const RecordPrint& record : records)
        if (!record.title.empty()) out << RecordLine(record) << "\n";
}

nlohmann::ordered_json ModeFields(const void* mode_request) {
    ModeRequest mode;
    // Copied out byte by byte, so the pointer needs no particular type or alignment, but a whole
    // ModeRequest must be readable behind it.
    std::memcpy(&mode, mode_request, sizeof mode);
    nlohmann::ordered_json fields;
    fields["width"] = mode.width;
    fields["height"] = mode.height;
    fields["bpp"] = mode.bpp;
    fields["virtual_width"] = mode.virtual_width;
    fields["lines"] = mode.lines;
    fields["line_bytes"] = mode.line_bytes;
    return fields;
}

}  // namespace vidsyn_tool
