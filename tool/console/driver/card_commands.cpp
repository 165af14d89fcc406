// The console's view of the simulated card: "regs" (every register, grouped and in hex,
// with the timing and clocks they encode) and "trace" (the folded trace since the last one).
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>

#include "simpc/simulated_pc.h"
#include "tool/console/console_output.h"
#include "tool/console/driver/driver_commands.h"
#include "tool/reports/card_view.h"

namespace vidsyn_tool {

namespace {

// "SR" block: 16 rows of 16 registers.
void PrintRegisterBlock(std::ostream& out, const char* name,
                        const std::array<std::uint8_t, 256>& regs, int count) {
    out << name << ":\n";
    // count must not exceed the array's 256 entries. A count that is no multiple of 16 just ends
    // in a shorter row.
    for (int row = 0; row < count; row += 16) {
        char line[128];
        // n is the write position in line and grows with each register. A two-letter name gives 7
        // characters plus 16 times 3, 55 in all, so the space left never runs out.
        int n = std::snprintf(line, sizeof line, "  %s%02X:", name, row);
        for (int i = row; i < row + 16 && i < count; ++i)
            n += std::snprintf(line + n, sizeof line - n, " %02X", regs[i]);
        out << line << "\n";
    }
}

}  // namespace

// Looks at the simulated card directly and calls no library service, so it has no result code to
// print and no refusal to note.
CommandStatus RegsCommand(Console& console, CommandWords& words) {
    if (!words.empty()) return UsageError(console, "regs takes no arguments");
    const simpc::SimulatedPc& pc = console.pc();
    const simpc::CardRegisters& card = pc.card();
    if (console.json()) {
        console.EmitJson(CardRegistersJson(pc));
        return CommandStatus::kDone;
    }
    std::ostream& out = console.out();
    PrintRegisterBlock(out, "SR", card.sr, 256);
    PrintRegisterBlock(out, "CR", card.cr, 256);
    // All four blocks share one array type of 256 entries; for GR and AR only the first 16 and 32
    // are shown.
    PrintRegisterBlock(out, "GR", card.gr, 16);
    PrintRegisterBlock(out, "AR", card.ar, 32);
    out << "misc " << Hex(card.misc, 2) << "  dac_mask " << Hex(card.dac_mask, 2) << "\n";
    out << "memory-mapped registers written:\n";
    if (pc.mmio().empty()) out << "  none\n";
    for (const auto& [offset, value] : pc.mmio())
        out << "  " << Hex(offset, 4) << " = " << Hex(value, 8) << "\n";
    PrintCardSummary(out, pc);
    return CommandStatus::kDone;
}

CommandStatus TraceCommand(Console& console, CommandWords& words) {
    if (!words.empty()) return UsageError(console, "trace takes no arguments");
    // The words are checked before this line, so a mistyped command does not use up the trace.
    // Both output forms then work from this one copy.
    const std::string text = console.pc().TakeTraceText();
    if (console.json()) {
        nlohmann::ordered_json lines = nlohmann::ordered_json::array();
        std::istringstream in(text);
        // getline yields no extra empty line after a final newline, and an empty trace becomes an
        // empty array.
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        console.EmitJson({{"trace", lines}});
        return CommandStatus::kDone;
    }
    console.out() << (text.empty() ? "  (nothing since the last trace)\n" : text);
    // Ends an unfinished last line, so that the next command's output starts on its own.
    if (!text.empty() && text.back() != '\n') console.out() << "\n";
    return CommandStatus::kDone;
}

}  // namespace vidsyn_tool
