// Line editing at the console's prompt, through the editline library.
#include "tool/console/terminal_input.h"

#include <editline/readline.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tool/console/command_table.h"

namespace vidsyn_tool {

namespace {

volatile std::sig_atomic_t interrupted = 0;

void NoteInterrupt(int) {
    interrupted = 1;
}

// The completions of the word being completed, handed out one by one to editline.
std::vector<std::string> completions;

char* NextCompletion(const char* /*text*/, int state) {
    static std::size_t next = 0;
    if (state == 0) next = 0;
    if (next >= completions.size()) return nullptr;
    return strdup(completions[next++].c_str());
}

char** CompleteAtPrompt(const char* text, int start, int /*end*/) {
    const std::string line_before =
        std::string(rl_line_buffer, static_cast<std::size_t>(start)) + text;
    // Where a command takes a file (run FILE, picture --svg FILE), editline completes the file
    // names; elsewhere only the console's words complete.
    rl_attempted_completion_over = CompletesFileName(line_before) ? 0 : 1;
    if (rl_attempted_completion_over == 0) return nullptr;
    completions = CompleteConsoleWord(line_before);
    if (completions.empty()) return nullptr;
    return rl_completion_matches(text, NextCompletion);
}

void StartTerminal() {
    static bool started = false;
    if (started) return;
    started = true;
    // Without SA_RESTART, the read of the prompt returns at Ctrl-C so that the line is
    // dropped; a running command finishes its call and the prompt comes back.
    struct sigaction action = {};
    action.sa_handler = NoteInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    rl_attempted_completion_function = CompleteAtPrompt;
}

bool StartsWith(const std::string& word, const std::string& start) {
    return word.compare(0, start.size(), start) == 0;
}

}  // namespace

TerminalRead ReadTerminalLine(const char* prompt, std::string& line) {
    StartTerminal();
    interrupted = 0;
    char* typed = readline(prompt);
    if (interrupted) {
        std::free(typed);
        interrupted = 0;
        return TerminalRead::kInterrupted;
    }
    if (!typed) return TerminalRead::kEnd;
    line = typed;
    std::free(typed);
    if (!line.empty()) add_history(line.c_str());
    return TerminalRead::kLine;
}

bool InterruptPending() {
    return interrupted != 0;
}

bool TakeInterrupt() {
    const bool was = interrupted != 0;
    interrupted = 0;
    return was;
}

namespace {

// The line up to the cursor as words: the command being given (after the last "+"), the words
// after its name, and the word being typed (empty after a blank).
struct TypedCommand {
    std::vector<std::string> words;  // from the command's name on; empty before it is typed
    std::string typing;
};

TypedCommand ReadTyped(const std::string& line_before) {
    std::vector<std::string> words;
    std::istringstream split(line_before);
    for (std::string word; split >> word;) words.push_back(word);
    // The word being typed: the last one, or a new empty one after a blank.
    if (line_before.empty() || line_before.back() == ' ' || line_before.back() == '\t')
        words.emplace_back();
    TypedCommand typed;
    typed.typing = words.back();
    words.pop_back();
    std::size_t start = 0;
    for (std::size_t i = 0; i < words.size(); ++i)
        if (words[i] == "+") start = i + 1;
    typed.words.assign(words.begin() + static_cast<std::ptrdiff_t>(start), words.end());
    return typed;
}

}  // namespace

std::vector<std::string> CompleteConsoleWord(const std::string& line_before) {
    const TypedCommand typed = ReadTyped(line_before);
    std::vector<std::string> candidates;
    if (typed.words.empty()) {
        candidates = ConsoleCommandNames();
    } else if (const ToolCommand* command = FindConsoleCommand(typed.words[0])) {
        candidates = NextWords(
            *command, std::vector<std::string>(typed.words.begin() + 1, typed.words.end()));
        if (command->name == "help" && typed.words.size() == 1) candidates = ConsoleCommandNames();
    }
    std::vector<std::string> matching;
    for (const std::string& candidate : candidates)
        if (StartsWith(candidate, typed.typing)) matching.push_back(candidate);
    return matching;
}

bool CompletesFileName(const std::string& line_before) {
    const TypedCommand typed = ReadTyped(line_before);
    if (typed.words.empty()) return false;
    const ToolCommand* command = FindConsoleCommand(typed.words[0]);
    return command != nullptr &&
           NextValue(*command, std::vector<std::string>(typed.words.begin() + 1,
                                                        typed.words.end())) == "FILE";
}

}  // namespace vidsyn_tool
