// Line editing at the console's prompt, through the editline library.
#include "tool/console/terminal_input.h"

#include <editline/readline.h>

#include <cstdlib>

namespace vidsyn_tool {

bool ReadTerminalLine(const char* prompt, std::string& line) {
    char* typed = readline(prompt);
    if (!typed) return false;
    line = typed;
    std::free(typed);
    if (!line.empty()) add_history(line.c_str());
    return true;
}

}  // namespace vidsyn_tool
