// How console commands print: a service's result code with its meaning, and a record as
// its fields, in text (one indented line of "name value" pairs) or as one JSON object.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>

#include "tool/base/number_text.h"
#include "tool/console/console.h"

namespace vidsyn_tool {

// The groups of meanings the driver services give their result codes.
enum class ResultKind {
    kPlain,  // 0 done, 2 refused, -1 not available
    kMode,   // 0 the wished size, 1 another size, 2 no mode / refused
    kQuery,  // 0 / 1 as the state asked about, 2 refused, -1 not available
    kLevel,  // 0x1000 + the negotiated level
    kCount,  // a count, not a code
};

// "0 done: the wished size" and the like.
std::string ResultMeaning(ResultKind kind, std::int32_t result);
// Whether a result says the service refused or failed (2, -1 and the like); a result that
// only reports another choice (a mode of another size, a state that is off) is not.
bool IsRefusal(ResultKind kind, std::int32_t result);

// A record as its fields in the order given. Fields named in hex_fields print in hexadecimal
// in text (JSON always holds plain integers).
struct RecordPrint {
    std::string title;              // "mode", "driver info"; empty: no text line
    nlohmann::ordered_json fields;  // name -> integer or text
    std::initializer_list<const char*> hex_fields = {};
};

// The text line of a record: "  title: name value  name value ...".
std::string RecordLine(const RecordPrint& record);
// Puts the records into a command's JSON object: the first record's fields at the top level,
// every further record as an object under its title.
void AddRecordFields(nlohmann::ordered_json& object, std::initializer_list<RecordPrint> records);

// Prints the outcome of one service call: in text "Service -> result meaning" and one line
// per record; in JSON one object holding "service", "result", "meaning" and every record's
// fields (records with a title other than the first go under their title). A refusal marks
// the command as refused (Console::NoteRefusal).
// For a refusal, why (when given) says which cause applied: "  why: ..." in text, "why" in
// JSON.
void PrintServiceResult(Console& console, const std::string& service, ResultKind kind,
                        std::int32_t result, std::initializer_list<RecordPrint> records,
                        const std::string& why = "");

// The fields of a ModeRequest under its own names.
nlohmann::ordered_json ModeFields(const void* mode_request);

}  // namespace vidsyn_tool
