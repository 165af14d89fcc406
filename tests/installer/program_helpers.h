// Running the built installer program from a test.
#pragma once

#include <string>

namespace installer_test {

// The path of a built program (from VIDSYN_BIN, else the build folder's bin/).
std::string ProgramPath(const std::string& name);

// Runs a shell command; returns its exit status and puts its standard output and error
// (merged) in *output.
int RunCommand(const std::string& command, std::string* output);

// Quotes text for the shell.
std::string ShellQuote(const std::string& text);

}  // namespace installer_test
