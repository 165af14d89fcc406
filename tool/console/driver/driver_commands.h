// The driver's console commands: each calls one of the library's exported services as the
// display driver does (or any of them by code: call) and prints what it gave, and two show
// the simulated card itself (regs, trace). The command table (tool/command_table.cpp) names
// them with their words and help.
#pragma once

#include "tool/console/console.h"

namespace vidsyn_tool {

// driver_commands.cpp
CommandStatus EnableCommand(Console& console, CommandWords& words);
CommandStatus InfoCommand(Console& console, CommandWords& words);
CommandStatus ReserveCommand(Console& console, CommandWords& words);
CommandStatus FindCommand(Console& console, CommandWords& words);
CommandStatus SetCommand(Console& console, CommandWords& words);
CommandStatus ZoomCommand(Console& console, CommandWords& words);
CommandStatus OutputCommand(Console& console, CommandWords& words);
CommandStatus LeaveCommand(Console& console, CommandWords& words);
CommandStatus RestoreCommand(Console& console, CommandWords& words);
CommandStatus PowerCommand(Console& console, CommandWords& words);
CommandStatus ModeNameCommand(Console& console, CommandWords& words);

// raw_call_command.cpp
CommandStatus CallCommand(Console& console, CommandWords& words);

// card_commands.cpp
CommandStatus RegsCommand(Console& console, CommandWords& words);
CommandStatus TraceCommand(Console& console, CommandWords& words);

}  // namespace vidsyn_tool
