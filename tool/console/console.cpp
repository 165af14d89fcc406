// The console's run loop: command lookup, per-command --json, chains and scripts, and the
// `run` command.
#include "tool/console/console.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tool/base/tool_context.h"
#include "tool/base/word_suggestion.h"
#include "tool/console/command_table.h"
#include "tool/console/terminal_input.h"
#include "tool/machine/input_file.h"

namespace vidsyn_tool {

namespace {

// Runs commands given as words and folds their statuses into one exit code. A script line passes
// through ParseScriptLine to Console::Run, which looks up the handler, sets the command text and
// JSON mode that the output and error helpers read, and calls it. RunAll and RunScript loop over
// Run and share the same rules for combining statuses and stopping. The `run` command re-enters
// RunScript on the same Console, so RunScript saves the location and echo setting and puts them
// back.
constexpr int kMaxScriptDepth = 8;

std::string JoinWords(const CommandWords& words) {
    std::string text;
    for (const auto& word : words) {
        if (!text.empty()) text += ' ';
        text += word;
    }
    return text;
}

// Turns a nested script's exit code back into a status for the outer loop. A usage error inside
// therefore stays a usage error and stops the outer script too.
CommandStatus StatusOf(int exit_code) {
    if (exit_code == kExitUsage) return CommandStatus::kBadUsage;
    return exit_code == kExitOk ? CommandStatus::kDone : CommandStatus::kFailed;
}

}  // namespace

CommandStatus RunScriptCommand(Console& console, CommandWords& words) {
    if (words.size() != 1)
        return UsageError(console, "expected one FILE (or - for standard input)");
    if (console.script_depth >= kMaxScriptDepth)
        return UsageError(console, "scripts nested more than 8 deep");
    int exit_code = kExitOk;
    ++console.script_depth;
    if (words[0] == "-") {
        exit_code = console.RunScript(std::cin, "-", ::isatty(STDIN_FILENO) != 0);
    } else {
        // A folder opens as a file that reads nothing; it is named as what it is.
        std::ifstream file(words[0]);
        if (!file || std::filesystem::is_directory(words[0])) {
            --console.script_depth;
            return CommandFailure(console, CannotRead(words[0]));
        }
        exit_code = console.RunScript(file, words[0], false);
    }
    --console.script_depth;
    return StatusOf(exit_code);
}

CommandStatus HelpCommand(Console& console, CommandWords& words) {
    if (words.size() > 1) return SyntaxError(console);
    std::ostream& out = console.out();
    if (words.empty()) {
        out << "Commands (help COMMAND for one; Tab completes; Ctrl-C drops the line; quit or "
               "Ctrl-D ends):\n";
        for (const ToolCommand& command : ToolCommands())
            if (command.places != CommandPlaces::kCommandLine)
                out << "  " << command.usage << "\n      " << command.summary << "\n";
        out << "Commands of the command line alone (vidsyn help COMMAND):";
        for (const ToolCommand& command : ToolCommands())
            if (command.places == CommandPlaces::kCommandLine &&
                command.name.find(' ') == std::string_view::npos)
                out << " " << command.name;
        out << "\n";
        return CommandStatus::kDone;
    }
    const ToolCommand* command = FindConsoleCommand(words[0]);
    if (command == nullptr) {
        for (const ToolCommand& row : ToolCommands())
            if (row.name == words[0]) {
                out << row.name << ": " << row.summary << "\n"
                    << "It is a command of the command line, not of the console: vidsyn "
                    << row.name << " --help shows its options.\n";
                return CommandStatus::kDone;
            }
        return UsageError(console, "\"" + words[0] + "\" is not a command" +
                                       DidYouMean(words[0], ConsoleCommandNames()));
    }
    out << "usage: " << command->usage << "\n" << command->summary << "\n";
    return CommandStatus::kDone;
}

CommandStatus QuitCommand(Console& console, CommandWords& words) {
    if (!words.empty()) return SyntaxError(console);
    console.quit_requested = true;
    return CommandStatus::kDone;
}

namespace {

// The exit code of a run after one more command: the first command not done decides it.
int Combine(int exit_code, CommandStatus status) {
    // A failure followed by a usage error still gives kExitNotFound, since a code other than
    // kExitOk is never replaced.
    if (exit_code != kExitOk || status == CommandStatus::kDone) return exit_code;
    return status == CommandStatus::kBadUsage ? kExitUsage : kExitNotFound;
}

// Bad usage ends a run regardless of settings; an ordinary failure does so only with
// stop_on_failure.
bool Stops(const Console& console, CommandStatus status) {
    return status == CommandStatus::kBadUsage ||
           (status == CommandStatus::kFailed && console.stop_on_failure);
}

}  // namespace

// {"command", "error", and "file" and "line" of a script's line}.
nlohmann::ordered_json ErrorJson(const Console& console, const std::string& message) {
    nlohmann::ordered_json error;
    error["command"] = console.current_command();
    error["error"] = message;
    const std::string& location = console.location();
    if (const auto colon = location.rfind(':'); colon != std::string::npos) {
        error["file"] = location.substr(0, colon);
        error["line"] = std::stoi(location.substr(colon + 1));
    }
    return error;
}

Console::Console(simpc::SimulatedPc& pc, vidsyn::LibraryState& library, std::ostream& out,
                 bool json)
    : pc_(pc), library_(library), out_(out), json_(json) {}

void Console::EmitJson(const nlohmann::ordered_json& object) {
    nlohmann::ordered_json line;
    line["command"] = current_;
    // Copied after "command" so that it comes first on the line; a "command" key in the object
    // would replace its value.
    for (auto it = object.begin(); it != object.end(); ++it) line[it.key()] = it.value();
    out_ << line.dump() << "\n";
}

CommandStatus Console::Run(const CommandWords& command) {
    if (command.empty()) return CommandStatus::kDone;
    CommandWords words(command.begin() + 1, command.end());
    command_json_ = TakeFlag(words, "--json");
    current_ = JoinWords(command);
    const ToolCommand* entry = FindConsoleCommand(command[0]);
    if (entry == nullptr) {
        bool command_line_only = false;
        for (const ToolCommand& row : ToolCommands())
            command_line_only = command_line_only || row.name == command[0];
        const std::string message =
            command_line_only
                ? command[0] + " is a command of the command line, not of the console (vidsyn " +
                      command[0] + " --help)"
                : "\"" + command[0] + "\" is not a command" +
                      DidYouMean(command[0], ConsoleCommandNames()) + " (help lists them)";
        if (json())
            std::cerr << ErrorJson(*this, message).dump() << "\n";
        else
            std::cerr << "vidsyn: " << (location_.empty() ? "" : location_ + ": ") << message
                      << "\n";
        return CommandStatus::kBadUsage;
    }
    for (const std::string& word : words) {
        if (word.size() > 1 && word[0] == '+')
            return UsageError(*this, "\"" + word +
                                         "\" is not understood: a new command starts "
                                         "after a \"+\" word with blanks around it");
    }
    for (const std::string& word : words)
        if (word.size() > 2 && word.rfind("--", 0) == 0 &&
            SyntaxProblem(*entry, {word}).find("unknown option") != std::string::npos)
            return SyntaxError(*this);
    // "run -" at a terminal opens the prompt, which shows itself.
    const bool opens_prompt =
        command[0] == "run" && words.size() == 1 && words[0] == "-" && ::isatty(STDIN_FILENO);
    if (!json() && echo_ && !opens_prompt) out_ << "vidsyn> " << current_ << "\n";
    refused_ = false;
    CommandStatus status = entry->run(*this, words);
    if (status == CommandStatus::kDone && refused_) status = CommandStatus::kFailed;
    refused_ = false;
    command_json_ = false;
    return status;
}

int Console::RunAll(const std::vector<CommandWords>& commands) {
    // One command alone needs no heading to tell its output from another's.
    const bool outer_echo = echo_;
    if (commands.size() == 1 && !echo_single_command) echo_ = false;
    struct RestoreEcho {
        bool& echo;
        bool was;
        ~RestoreEcho() { echo = was; }
    } restore{echo_, outer_echo};
    int exit_code = kExitOk;
    for (const auto& command : commands) {
        if (InterruptPending()) break;
        const CommandStatus status = Run(command);
        exit_code = Combine(exit_code, status);
        if (Stops(*this, status) || quit_requested) break;
    }
    return exit_code;
}

int Console::RunScript(std::istream& in, const std::string& name, bool prompt) {
    const std::string outer_location = location_;
    const bool outer_echo = echo_;
    int exit_code = kExitOk;
    int line_number = 0;
    for (std::string line;;) {
        // At a terminal the line is read with line editing and history; a script or a pipe
        // is read as it comes.
        if (prompt) {
            out_ << std::flush;
            const TerminalRead read = ReadTerminalLine("vidsyn> ", line);
            if (read == TerminalRead::kEnd) break;
            // Ctrl-C drops the line being typed; the session goes on at a new prompt.
            if (read == TerminalRead::kInterrupted) {
                out_ << "^C\n";
                continue;
            }
        } else if (InterruptPending() || !std::getline(in, line)) {
            // Ctrl-C at the prompt ends a script it runs at its next line.
            break;
        }
        ++line_number;
        const CommandWords words = ParseScriptLine(line);
        if (words.empty()) continue;
        // A script's messages name its file and line; at the prompt the line is the one just
        // typed, and a file name and line number would only puzzle.
        location_ = prompt ? std::string() : name + ":" + std::to_string(line_number);
        echo_ = !prompt;
        // A line may join commands with "+" words, as the command line does.
        CommandStatus status = CommandStatus::kDone;
        for (const CommandWords& command : SplitChain(words)) {
            status = Run(command);
            out_ << std::flush;
            // A line not understood at the prompt was reported and forgiven: the person types
            // it again, and quit (or Ctrl-D) ends the session as if it had never been typed.
            if (!(prompt && status == CommandStatus::kBadUsage))
                exit_code = Combine(exit_code, status);
            if (quit_requested || Stops(*this, status)) break;
        }
        echo_ = outer_echo;
        if (quit_requested) break;
        // A person at the prompt has the error shown and types the line again, with the
        // mode and any open adjustment as they were; a script stops.
        if (prompt) {
            if (TakeInterrupt()) out_ << "^C (the command was interrupted)\n" << std::flush;
            continue;
        }
        if (Stops(*this, status)) break;
    }
    // quit ends the script it is in, not the one that ran it.
    quit_requested = false;
    if (prompt) out_ << "\n" << std::flush;
    location_ = outer_location;
    return exit_code;
}

std::vector<CommandWords> SplitChain(const std::vector<std::string>& words) {
    // Starts with one empty command so that back() is valid from the first word. Empty commands
    // are dropped at the end, so "card + + mode" gives two commands.
    std::vector<CommandWords> commands(1);
    for (const auto& word : words) {
        if (word == "+") {
            commands.emplace_back();
        } else {
            commands.back().push_back(word);
        }
    }
    std::erase_if(commands, [](const CommandWords& c) { return c.empty(); });
    return commands;
}

CommandWords ParseScriptLine(std::string line) {
    // A hash starts a comment even inside a word: "a#1.svg" leaves "a". There is no quoting, so a
    // word cannot hold blanks either.
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    CommandWords command;
    for (std::string word; words >> word;) command.push_back(word);
    return command;
}

std::vector<CommandWords> ParseScript(std::istream& in) {
    std::vector<CommandWords> commands;
    for (std::string line; std::getline(in, line);) {
        CommandWords command = ParseScriptLine(line);
        if (!command.empty()) commands.push_back(std::move(command));
    }
    return commands;
}

bool ParseUnsigned(const std::string& text, std::uint32_t& value) {
    // Signs are refused here because stoull accepts "-1" and wraps it to a huge number.
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    try {
        std::size_t used = 0;
        // Base 0 reads the prefix: "0x10" is 16 and "010" is 8. Trailing characters, as in "12x",
        // and values above 32 bits are refused below, and value is written only on success.
        unsigned long long number = std::stoull(text, &used, 0);
        if (used != text.size() || number > 0xFFFFFFFFull) return false;
        value = static_cast<std::uint32_t>(number);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TakeFlag(CommandWords& words, const std::string& name) {
    bool found = false;
    // Removes every occurrence, so a repeated flag leaves nothing behind for the handler.
    std::erase_if(words, [&](const std::string& word) {
        if (word != name) return false;
        found = true;
        return true;
    });
    return found;
}

// False means the error has already been printed. True also covers an absent option, where value
// keeps the caller's default and only found tells the difference.
bool TakeNumberOption(Console& console, CommandWords& words, const std::string& name,
                      std::uint32_t& value, bool* found) {
    if (found) *found = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] != name) continue;
        if (i + 1 >= words.size() || !ParseUnsigned(words[i + 1], value)) {
            UsageError(console, name + " needs a number");
            return false;
        }
        words.erase(words.begin() + static_cast<std::ptrdiff_t>(i),
                    words.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        if (found) *found = true;
        return true;
    }
    return true;
}

CommandStatus CommandFailure(Console& console, const std::string& message) {
    if (console.json()) {
        std::cerr << ErrorJson(console, message).dump() << "\n";
    } else {
        const CommandWords typed = ParseScriptLine(console.current_command());
        std::cerr << "vidsyn: " << (console.location().empty() ? "" : console.location() + ": ")
                  << (typed.empty() ? "" : typed[0] + ": ") << message << "\n";
    }
    return CommandStatus::kFailed;
}

CommandStatus SyntaxError(Console& console) {
    const CommandWords typed = ParseScriptLine(console.current_command());
    const ToolCommand* command = typed.empty() ? nullptr : FindConsoleCommand(typed[0]);
    if (command == nullptr) return UsageError(console, "not understood");
    CommandWords words(typed.begin() + 1, typed.end());
    std::erase(words, std::string("--json"));
    const std::string problem = SyntaxProblem(*command, words);
    return UsageError(
        console, (problem.empty() ? "" : problem + "; ") + "usage: " + std::string(command->usage));
}

// Returns kBadUsage in both forms, so a handler can report and leave in one statement. The text
// goes to standard error, apart from the command's output.
CommandStatus UsageError(Console& console, const std::string& message) {
    if (console.json()) {
        std::cerr << ErrorJson(console, message).dump() << "\n";
        return CommandStatus::kBadUsage;
    }
    std::cerr << "vidsyn: " << (console.location().empty() ? "" : console.location() + ": ")
              << console.current_command() << ": " << message << "\n";
    return CommandStatus::kBadUsage;
}

}  // namespace vidsyn_tool
