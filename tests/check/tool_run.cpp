// Running the tool and the example machine copy.
#include "tests/check/tool_run.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vidsyn_test {

namespace {

// Runs the vidsyn program through a shell and prepares example machines for it to work on. Input
// and standard error pass through files in a scratch folder while standard output comes through a
// pipe, so there is no second pipe that could fill up and stall the run. ReadAll fetches the error
// text once the command has ended.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

ToolRun RunVidsyn(const std::string& arguments, const std::string& input,
                  const std::string& shell_prefix) {
    MachineFolder scratch;
    const auto in = scratch.path() / "stdin", err = scratch.path() / "stderr";
    scratch.Write("stdin", input);
    const char* bin = std::getenv("VIDSYN_BIN");
    // The arguments are pasted in unquoted for the shell to split, so callers quote paths
    // themselves, as Option() does.
    const std::string command = shell_prefix + std::string(bin ? bin : VIDSYN_BINARY_DIR "/bin") +
                                "/vidsyn " + arguments + " <'" + in.string() + "' 2>'" +
                                err.string() + "'";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    // The status stays -1 if the shell could not be started.
    if (!pipe) return run;
    std::array<char, 4096> chunk;
    while (std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
        run.out.append(chunk.data(), n);
    // Closing the pipe waits for the command, so the error file is complete before it is read.
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = ReadAll(err);
    return run;
}

ExampleMachine::ExampleMachine(bool installed_by_file, const char* example)
    : MachineFolder(std::string(VIDSYN_SOURCE_DIR "/examples/") + example) {
    if (!installed_by_file) return;
    Write("machine.ini", "[windows]\nversion=3.1\n");
    Write("C/WINDOWS/SYSTEM.INI",
          "[boot]\r\nshell=progman.exe\r\n\r\n[XBOOT.DESCRIPTION]\r\n"
          "install_ini=C:\\WINDOWS\\TAVK\\TIMING\\INSTALL.INI\r\ntavkpath=C:\\WINDOWS\\TAVK\r\n");
    // WriteProfile's folder must match the install_ini path written above.
    WriteProfile("INSTALL.INI",
                 "[card1]\r\ncard_file=card021A.ini\r\nmonitor=Example 17 inch monitor\r\n");
}

}  // namespace vidsyn_test
