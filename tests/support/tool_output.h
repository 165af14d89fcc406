// Running the vidsyn tool as a user does, for the tests of its commands.
#pragma once

#include <string>

namespace vidsyn_test {

struct ToolOutput {
    int status = -1;  // the exit status; -1 when the program did not end normally
    std::string out;  // standard output and standard error, as a terminal shows them
};

// Runs "vidsyn arguments" through the shell, from the build's bin folder (or VIDSYN_BIN).
ToolOutput RunToolMerged(const std::string& arguments);

}  // namespace vidsyn_test
