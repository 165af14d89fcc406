// Running the vidsyn tool through the shell and collecting what it prints.
#include "tests/support/tool_output.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace vidsyn_test {

// Runs the tool with standard error joined to standard output, drains the pipe to its end and only
// then takes the exit status from pclose.
ToolOutput RunToolMerged(const std::string& arguments) {
    const char* bin = std::getenv("VIDSYN_BIN");
    const std::string command =
        std::string(bin ? bin : VIDSYN_BINARY_DIR "/bin") + "/vidsyn " + arguments + " 2>&1";
    ToolOutput run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> chunk;
    while (std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
        run.out.append(chunk.data(), n);
    const int status = pclose(pipe);
    // A program ended by a signal has no exit code, so it yields -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace vidsyn_test
