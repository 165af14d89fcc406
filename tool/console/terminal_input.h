// Lines typed at a terminal, with line editing: the cursor keys, Home and End, deleting a word,
// the lines typed before in a history the Up and Down keys walk, Tab completing the console's
// command names and their words, and Ctrl-C dropping the line being typed.
#pragma once

#include <string>
#include <vector>

namespace vidsyn_tool {

enum class TerminalRead {
    kLine,         // a line was typed
    kInterrupted,  // Ctrl-C: the line being typed is dropped
    kEnd,          // Ctrl-D on an empty line, or the terminal went away
};

// Shows the prompt and reads one line from the terminal on standard input. A line that is not
// empty joins the history. The first call makes Ctrl-C (SIGINT) an interrupt of the prompt
// and of the running command instead of the end of the program.
TerminalRead ReadTerminalLine(const char* prompt, std::string& line);

// Whether Ctrl-C was pressed since the last call; forgets it.
bool TakeInterrupt();
// Whether Ctrl-C was pressed while a command ran, without forgetting it: a script run from the
// prompt stops at its next line. Never true outside a session at a terminal, where Ctrl-C
// ends the program.
bool InterruptPending();

// The completions of the word being typed at the end of line_before (the line up to the
// cursor, that word included): command names for the first word of a command (the first word
// of the line or the first after a "+"), otherwise the words the command's syntax allows next.
std::vector<std::string> CompleteConsoleWord(const std::string& line_before);

// Whether the word being typed at the end of line_before is a file's name (after "run", after
// "picture --svg"), which the prompt completes from the folders.
bool CompletesFileName(const std::string& line_before);

}  // namespace vidsyn_tool
