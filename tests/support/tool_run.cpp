// Running programs through the shell and collecting what they print.
#include "tests/support/tool_run.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/machine_folder.h"

namespace vidsyn_test {

namespace {

// Starts programs through popen and gathers their status and output in a ToolRun. RunVidsyn and
// RunToolMerged only build a command line around ProgramPath; RunShell does the work for both: it
// adds the redirections, drains the pipe, waits for the shell and then fetches a separate standard
// error through ReadAll.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string ProgramPath(const std::string& name) {
    const char* bin = std::getenv("VIDSYN_BIN");
    return std::string(bin ? bin : VIDSYN_BINARY_DIR "/bin") + "/" + name;
}

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    // A single-quoted shell string cannot contain a single quote, so each one closes the string,
    // adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

ToolRun RunShell(const std::string& command_line, ErrorOutput errors,
                 const std::optional<std::string>& input) {
    // The input and the standard error go through files of a scratch folder, so that the
    // program never waits on a pipe the test is not reading.
    const bool merged = errors == ErrorOutput::kMerged;
    std::optional<MachineFolder> scratch;
    if (input || !merged) scratch.emplace();
    std::string command = command_line;
    if (input) {
        scratch->Write("stdin", *input);
        command += " <" + ShellQuote((scratch->path() / "stdin").string());
    }
    const std::filesystem::path err = merged ? std::filesystem::path() : scratch->path() / "stderr";
    // Redirections at the end of the line bind to its last command only: in "ulimit -f 8; PROGRAM"
    // they apply to PROGRAM.
    command += merged ? " 2>&1" : " 2>" + ShellQuote(err.string());
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> chunk;
    while (std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
        run.out.append(chunk.data(), n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read after pclose, when the shell has ended.
    if (!merged) run.err = ReadAll(err);
    return run;
}

ToolRun RunVidsyn(const std::string& arguments, const std::string& input,
                  const std::string& shell_prefix) {
    // The prefix is joined without a separator, so it must bring its own, as "ulimit -f 8; " does.
    return RunShell(shell_prefix + ProgramPath("vidsyn") + " " + arguments, ErrorOutput::kApart,
                    input);
}

ToolRun RunToolMerged(const std::string& arguments) {
    return RunShell(ProgramPath("vidsyn") + " " + arguments, ErrorOutput::kMerged);
}

}  // namespace vidsyn_test
