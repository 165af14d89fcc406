// Running the built programs (vidsyn, vidsyn-installer) as a user runs them, through the
// shell, and collecting what they print: the one way the tests start a program.
#pragma once

#include <optional>
#include <string>

namespace vidsyn_test {

struct ToolRun {
    int status = -1;  // the exit status; -1 when the program did not end normally
    std::string out;  // standard output (and standard error with it, when merged)
    std::string err;  // standard error, unless it was merged into out
};

// Where a run's standard error goes.
enum class ErrorOutput {
    kApart,   // into err
    kMerged,  // into out, in the order a terminal shows the two
};

// The path of a built program ("vidsyn", "vidsyn-installer"): in VIDSYN_BIN, else in the
// build folder's bin/.
std::string ProgramPath(const std::string& name);

// Quotes text for the shell.
std::string ShellQuote(const std::string& text);

// Runs a shell command line ("ulimit -f 8; PROGRAM --machine DIR ...") and waits for it;
// input, when given, is its standard input (otherwise it reads the test's own).
ToolRun RunShell(const std::string& command_line, ErrorOutput errors = ErrorOutput::kApart,
                 const std::optional<std::string>& input = std::nullopt);

// Runs "vidsyn arguments" with input on standard input and its two outputs apart;
// shell_prefix runs before it in the same shell ("ulimit -f 8; ").
ToolRun RunVidsyn(const std::string& arguments, const std::string& input = "",
                  const std::string& shell_prefix = "");

// Runs "vidsyn arguments" with standard error merged into out.
ToolRun RunToolMerged(const std::string& arguments);

}  // namespace vidsyn_test
