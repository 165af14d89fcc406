// Script runners. Numbers are read with the shared number parser, so a line is walked field
// by field from the register number on; lines that do not start with a number (named keys
// such as "SR" or "pll") are passed over.
#include "vidsyn/hardware/register_scripts.h"

#include "vidsyn/hardware/card_file_access.h"
#include "vidsyn/hardware/ports.h"
#include "vidsyn/hardware/register_access.h"
#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/records/library_state.h"

namespace vidsyn::hardware {

namespace {

using profile::ParseNumber;

constexpr std::int32_t kNoValue = -1;       // a missing number; also the value -1 itself
constexpr std::int32_t kNoRegister = 0xFF;  // a line without a register number
constexpr std::uint16_t kOperatorFieldSize = 11;

enum class Operation { kPlain, kAnd, kOr };

// Register numbers are 16-bit: CRT controller indexes below 0x100, memory-mapped offsets
// from there up.
std::uint16_t RegisterNumber(std::int32_t number) {
    return static_cast<std::uint16_t>(number);
}

// The register number at the start of a line; kNoRegister when the line has none. A lone
// sign is not a register number.
std::uint16_t ReadRegisterNumber(LibraryState& lib, const char* line) {
    const std::int32_t number = ParseFirstNumber(lib, line, kNoRegister);
    if (lib.profile.text.scan_position == line) return kNoRegister;
    return RegisterNumber(number);
}

bool SkippedWhileStreamsOff(const DisplayProfile& profile, std::uint16_t reg) {
    return reg == kMmioStreamsLast && profile.streams == 0;
}

const char* NextLineOf(const char* line) {
    while (*line) ++line;
    return line + 1;
}

// An operator field ("&" or "|" and a number) at the current scan position.
struct OperatorField {
    Operation operation = Operation::kPlain;  // kPlain: neither "&" nor "|"
    std::int32_t operand = kNoValue;          // kNoValue: the field holds no number
};

OperatorField ReadOperatorField(LibraryState& lib) {
    char field[kOperatorFieldSize + 1] = {};
    OperatorField result;
    if (!profile::ReadToken(lib, nullptr, field, kOperatorFieldSize) || field[0] == '\0')
        return result;
    if (field[0] == '&') result.operation = Operation::kAnd;
    if (field[0] == '|') result.operation = Operation::kOr;
    const char* number = result.operation == Operation::kPlain ? field : field + 1;
    // Parsing the field moves the shared scan position into this buffer; the line goes on
    // after the field, so the scan continues there.
    const char* after_field = lib.profile.text.scan_position;
    result.operand = ParseNumber(lib, number, kNoValue);
    lib.profile.text.scan_position = after_field;
    return result;
}

void ModifyRegister(LibraryState& lib, std::uint16_t reg, Operation operation,
                    std::uint32_t operand) {
    if (reg >= kMmioFirst) {
        const std::uint32_t old_value = ReadMmio32(lib, reg);
        WriteMmio32(lib, reg,
                    operation == Operation::kAnd ? old_value & operand : old_value | operand);
        return;
    }
    const std::uint8_t index = static_cast<std::uint8_t>(reg);
    const std::uint8_t old_value = ReadCrtc(lib, index);
    const std::uint8_t byte = static_cast<std::uint8_t>(operand);
    WriteCrtcWord(lib, index, operation == Operation::kAnd ? old_value & byte : old_value | byte);
}

void WritePlainValue(LibraryState& lib, const DisplayProfile& profile, std::uint16_t reg,
                     std::uint32_t value) {
    if (reg == kCr67) {
        WaitVerticalRetrace(lib);
        WriteCrtcWord(lib, kCr67, static_cast<std::uint8_t>(value));
    } else if (reg < kMmioFirst) {
        WriteCrtcWord(lib, static_cast<std::uint8_t>(reg), static_cast<std::uint8_t>(value));
    } else {
        WaitVerticalRetrace(lib);
        if (!SkippedWhileStreamsOff(profile, reg)) WriteMmio32(lib, reg, value);
    }
}

void RunRegisterLine(LibraryState& lib, const DisplayProfile& profile, const char* line) {
    std::uint16_t reg = ReadRegisterNumber(lib, line);
    const std::int32_t value = ParseNumber(lib, nullptr, kNoValue);
    if (value != kNoValue) {
        if (reg != kNoRegister)
            WritePlainValue(lib, profile, reg, static_cast<std::uint32_t>(value));
        return;
    }
    // An operator field, or nothing: read the register again to restart the scan after it.
    reg = ReadRegisterNumber(lib, line);
    if (reg == kNoRegister) return;
    const OperatorField field = ReadOperatorField(lib);
    if (field.operand == kNoValue || field.operation == Operation::kPlain) return;
    ModifyRegister(lib, reg, field.operation, static_cast<std::uint32_t>(field.operand));
}

// One column of a phased line, with what column 0 left for the later columns to repeat.
struct PhasedLine {
    std::uint16_t reg = 0;
    std::uint16_t requested = 0;
    Operation first_operation = Operation::kPlain;
    bool has_first = false;
    std::uint32_t first = 0;
};

void WritePhasedPlain(LibraryState& lib, const DisplayProfile& profile, const PhasedLine& line,
                      std::uint32_t value) {
    if (!SkippedWhileStreamsOff(profile, line.reg)) WriteMmio32(lib, line.reg, value);
}

// A column that holds no value repeats column 0 as it was given: the same plain value, or
// the same AND or OR. When column 0 held no value either, the column writes nothing.
void RepeatFirstColumn(LibraryState& lib, const DisplayProfile& profile, const PhasedLine& line) {
    if (!line.has_first) return;
    if (line.first_operation == Operation::kPlain) {
        WritePhasedPlain(lib, profile, line, line.first);
        return;
    }
    const std::uint32_t old_value = ReadMmio32(lib, line.reg);
    WritePhasedPlain(
        lib, profile, line,
        line.first_operation == Operation::kAnd ? old_value & line.first : old_value | line.first);
}

// True when the scan position stands at an empty column: the comma of the next column, or
// the end of the line.
bool AtEmptyColumn(LibraryState& lib) {
    const char* position = lib.profile.text.scan_position;
    return position == nullptr || *position == ',' || *position == '\0';
}

void RunPhasedColumn(LibraryState& lib, const DisplayProfile& profile, PhasedLine& line,
                     std::uint16_t column) {
    const bool requested = column == line.requested;
    const std::int32_t number = ParseNumber(lib, nullptr, kNoValue);
    if (number != kNoValue) {
        if (column == 0) {
            line.has_first = true;
            line.first = static_cast<std::uint32_t>(number);
        }
        if (requested) WritePhasedPlain(lib, profile, line, static_cast<std::uint32_t>(number));
        return;
    }
    // An empty column does not take the next column's field: it repeats column 0.
    const OperatorField field = AtEmptyColumn(lib) ? OperatorField{} : ReadOperatorField(lib);
    if (field.operand == kNoValue) {
        if (column != 0 && requested) RepeatFirstColumn(lib, profile, line);
        return;
    }
    if (field.operation == Operation::kPlain) return;  // neither "&" nor "|": ignored
    if (column == 0) {
        line.has_first = true;
        line.first = static_cast<std::uint32_t>(field.operand);
        line.first_operation = field.operation;
    }
    if (requested)
        ModifyRegister(lib, line.reg, field.operation, static_cast<std::uint32_t>(field.operand));
}

}  // namespace

std::int16_t RunRegisterScript(LibraryState& lib, DisplayProfile& profile, const char* section) {
    if (ReadCardSection(lib, profile, section) == 0) return 1;
    for (const char* line = ValueBuffer(lib); *line; line = NextLineOf(line))
        RunRegisterLine(lib, profile, line);
    return 0;
}

std::int16_t RunSequencerList(LibraryState& lib, DisplayProfile& profile, const char* section) {
    if (ReadCardValue(lib, profile, section, "SR", kSectionBufferSize) == 0) return 1;
    auto next = [&lib]() {
        return static_cast<std::uint8_t>(ParseNumber(lib, nullptr, kNoRegister));
    };
    // A pair whose index is 0xFF is skipped; the list ends where the next index is 0xFF
    // (a missing number reads as 0xFF).
    std::uint8_t index =
        static_cast<std::uint8_t>(ParseFirstNumber(lib, ValueBuffer(lib), kNoRegister));
    do {
        const char* before = lib.profile.text.scan_position;
        const std::uint8_t value = next();
        if (index != kNoRegister) WriteSequencerWord(lib, index, value);
        index = next();
        // A lone "+" or "-" reads as a number without moving the scan on; a list that stops
        // moving has ended, rather than writing the same pair for ever.
        if (lib.profile.text.scan_position == before) break;
    } while (index != kNoRegister);
    return 0;
}

std::int16_t RunPhasedScript(LibraryState& lib, DisplayProfile& profile, const char* section,
                             std::uint16_t column) {
    if (ReadCardSection(lib, profile, section) == 0) return 0;
    for (const char* text = ValueBuffer(lib); *text; text = NextLineOf(text)) {
        PhasedLine line;
        line.reg = ReadRegisterNumber(lib, text);
        line.requested = column;
        if (line.reg < kMmioFirst) continue;  // CRT controller lines are not phased
        for (std::uint16_t i = 0; i < 3; ++i) RunPhasedColumn(lib, profile, line, i);
    }
    return 1;
}

void RunPhasedScripts(LibraryState& lib, DisplayProfile& profile, std::uint16_t column) {
    RunPhasedScript(lib, profile, kRegdefSection, column);
    RunPhasedScript(lib, profile, DepthSectionName(profile), column);
    RunPhasedScript(lib, profile, ModeSectionName(profile), column);
}

}  // namespace vidsyn::hardware
