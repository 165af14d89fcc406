// "call CODE [ARG] [RECORD-BYTES]": any VIDSYN call with a record given as hexadecimal bytes,
// shown again as the service left it.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "tool/console/console_output.h"
#include "tool/console/driver/driver_commands.h"
#include "tool/console/driver/driver_reports.h"
#include "tool/console/driver/refusal_causes.h"
#include "tool/console/record_bytes.h"

namespace vidsyn_tool {

namespace {

// Room behind the record, so that a service reading more than was given reads zeros.
constexpr std::size_t kRecordRoom = 64;

// The size of the record each code reads or writes, for showing it after the call.
std::size_t RecordSize(std::uint16_t code) {
    switch (code) {
        case VIDSYN_ENABLE:
            return sizeof(DriverInfo);
        case VIDSYN_SET_RESOURCES:
            return sizeof(DriverResources);
        case VIDSYN_RESERVE_MEMORY:
            return sizeof(MemoryReservation);
        case VIDSYN_GET_INFO:
            return sizeof(LibraryInfo);
        case VIDSYN_FIND_MODE:
        case VIDSYN_SET_MODE:
        case VIDSYN_RESTORE_MODE:
        case VIDSYN_SELECT_OUTPUT:
            return sizeof(ModeRequest);
        case VIDSYN_ZOOM:
            return sizeof(ZoomRequest);
        case VIDSYN_GET_MODE_NAME:
            return 40;
        default:
            return 0;
    }
}

// The meaning a result of the code has.
ResultKind KindOf(std::uint16_t code, std::uint16_t argument) {
    switch (code) {
        case VIDSYN_GET_LAST_SERVICE:
            return ResultKind::kCount;
        case VIDSYN_ENABLE:
            return ResultKind::kLevel;
        case VIDSYN_FIND_MODE:
        case VIDSYN_SET_MODE:
        case VIDSYN_RESTORE_MODE:
            return ResultKind::kMode;
        case VIDSYN_ZOOM:
            return argument & (VIDSYN_ZOOM_QUERY_STATE | VIDSYN_ZOOM_QUERY_CAPABILITY)
                       ? ResultKind::kQuery
                       : ResultKind::kPlain;
        case VIDSYN_SELECT_OUTPUT:
            return argument & VIDSYN_OUTPUT_QUERY ? ResultKind::kQuery : ResultKind::kPlain;
        default:
            return ResultKind::kPlain;
    }
}

}  // namespace

CommandStatus CallCommand(Console& console, CommandWords& words) {
    std::uint32_t code = 0, argument = 0;
    std::vector<unsigned char> given;
    if (words.empty() || words.size() > 3 || !ParseUnsigned(words[0], code) || code > 0xFFFF ||
        (words.size() >= 2 && (!ParseUnsigned(words[1], argument) || argument > 0xFFFF)) ||
        (words.size() == 3 && !ParseHexBytes(words[2], given)))
        return SyntaxError(console);
    std::vector<unsigned char> record(given.size() + kRecordRoom, 0);
    std::copy(given.begin(), given.end(), record.begin());
    // A ZoomRequest starts with a pointer, which hex bytes cannot give: the console puts a
    // pointer to a mode buffer of its own there and shows that buffer after the call.
    ModeRequest zoom_mode = {};
    bool zoom = code == VIDSYN_ZOOM && !given.empty();
    if (zoom) {
        ModeRequest* pointer = &zoom_mode;
        std::memcpy(record.data(), &pointer, sizeof pointer);
    }
    void* data = given.empty() ? nullptr : record.data();
    const std::string why = RefusalCause(console.library(), static_cast<std::uint16_t>(code),
                                         static_cast<std::uint16_t>(argument), data);
    std::int16_t result =
        VIDSYN(static_cast<std::uint16_t>(code), static_cast<std::uint16_t>(argument), data);
    auto code16 = static_cast<std::uint16_t>(code);
    auto argument16 = static_cast<std::uint16_t>(argument);
    std::size_t shown = std::max(given.size(), RecordSize(static_cast<std::uint16_t>(code)));
    nlohmann::ordered_json fields;
    fields["code"] = code;
    fields["argument"] = argument;
    fields["record"] = data ? HexBytes(record.data(), shown) : "";
    if (zoom) {
        nlohmann::ordered_json mode = ModeFields(&zoom_mode);
        PrintServiceResult(console, "VIDSYN " + Hex(code, 4), KindOf(code16, argument16), result,
                           {{"call", fields, {"code", "argument"}}, {"zoom_mode", mode}}, why);
    } else {
        PrintServiceResult(console, "VIDSYN " + Hex(code, 4), KindOf(code16, argument16), result,
                           {{"call", fields, {"code", "argument"}}}, why);
    }
    return CommandStatus::kDone;
}

}  // namespace vidsyn_tool
