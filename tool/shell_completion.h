// Completion in bash and zsh for the vidsyn tool. The scripts the shells load are small: at a
// Tab they ask the tool itself (`vidsyn --complete WORDS...`) what may come next, so that the
// shells offer what the console's prompt offers, from the command line as CLI11 knows it (the
// command table builds it) and from the console commands' syntax in the table: the global
// options, the command names, after a command its subcommands, the options not yet given and
// the words its syntax takes next; after "+" a new console command; and file or folder names
// wherever a command takes a path. The build writes the scripts with
// `vidsyn --completion bash|zsh` and installs them where the shells look.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace vidsyn_tool {

// What CompleteWords answers where a file or a folder name comes; the shells complete those.
inline constexpr const char* kCompleteFiles = "<files>";
inline constexpr const char* kCompleteFolders = "<folders>";

// The words that may stand where the last of words is being typed (words: those after the
// program's name, the last one as typed so far, possibly empty), each once, in the order the
// help gives them; kCompleteFiles or kCompleteFolders among them where a path may come. The
// words are not filtered by what is typed so far: the shells do that.
std::vector<std::string> CompleteWords(const CLI::App& app, const std::vector<std::string>& words);

// Writes the completion script of shell ("bash" or "zsh"); false for another shell.
bool WriteShellCompletion(const CLI::App& app, const std::string& shell, std::ostream& out);

}  // namespace vidsyn_tool
