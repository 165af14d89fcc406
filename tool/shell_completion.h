// The completion scripts of bash and zsh for the vidsyn tool, written from its command line as
// CLI11 knows it (the command table builds it) and from the console commands' syntax in the
// table: the global options, the command names, and after a command its subcommands, options
// and the words its syntax takes; after "+" a new console command. The build writes them with
// `vidsyn --completion bash|zsh` and installs them where the shells look.
#pragma once

#include <iosfwd>
#include <string>

namespace CLI {
class App;
}

namespace vidsyn_tool {

// Writes the completion script of shell ("bash" or "zsh"); false for another shell.
bool WriteShellCompletion(const CLI::App& app, const std::string& shell, std::ostream& out);

}  // namespace vidsyn_tool
