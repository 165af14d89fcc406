// The table of every console command: one registration call per file of commands.
#include "tool/console/console.h"

namespace vidsyn_tool {

const CommandTable& ConsoleCommandTable() {
    static const CommandTable table = [] {
        CommandTable t;
        RegisterConsoleBuiltins(t);
        RegisterDriverCommands(t);
        RegisterAppletCommands(t);
        RegisterCardCommands(t);
        return t;
    }();
    return table;
}

}  // namespace vidsyn_tool
