// Lines typed at a terminal, with line editing: the cursor keys, Home and End, deleting a word,
// and the lines typed before in a history the Up and Down keys walk.
#pragma once

#include <string>

namespace vidsyn_tool {

// Shows the prompt and reads one line from the terminal on standard input; false at the end
// of input (Ctrl-D on an empty line). A line that is not empty joins the history.
bool ReadTerminalLine(const char* prompt, std::string& line);

}  // namespace vidsyn_tool
