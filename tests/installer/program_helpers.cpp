// Running programs from the tests.
#include "tests/installer/program_helpers.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace installer_test {

std::string ProgramPath(const std::string& name) {
    const char* bin = std::getenv("VIDSYN_BIN");
    return std::string(bin ? bin : VIDSYN_BINARY_DIR "/bin") + "/" + name;
}

int RunCommand(const std::string& command, std::string* output) {
    output->clear();
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    std::array<char, 4096> chunk;
    std::size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        output->append(chunk.data(), n);
    int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace installer_test
