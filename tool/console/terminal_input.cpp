// Line editing at the console's prompt, through the editline library. The library (and the
// libraries it needs) is loaded when the first prompt is shown, so that a command run from
// the command line or a script does not pay for mapping it at start-up. Without it the prompt
// reads plain lines.
#include "tool/console/terminal_input.h"

#include <dlfcn.h>
#include <editline/readline.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

#include "tool/console/command_table.h"

namespace vidsyn_tool {

namespace {

volatile std::sig_atomic_t interrupted = 0;

void NoteInterrupt(int) {
    interrupted = 1;
}

// The calls and variables of the editline library, found when it is loaded. The header gives
// their types only: nothing of it is linked.
struct LineEditor {
    decltype(&::readline) read_line = nullptr;
    decltype(&::add_history) add_history = nullptr;
    decltype(&::rl_completion_matches) completion_matches = nullptr;
    decltype(&::rl_attempted_completion_function) attempted_completion_function = nullptr;
    decltype(&::rl_attempted_completion_over) attempted_completion_over = nullptr;
    decltype(&::rl_line_buffer) line_buffer = nullptr;
};

template <typename Pointer>
bool Look(void* library, const char* name, Pointer& pointer) {
    pointer = reinterpret_cast<Pointer>(::dlsym(library, name));
    return pointer != nullptr;
}

// The editor, loaded at the first call; null when the library or one of its names is missing.
const LineEditor* Editor() {
    static const LineEditor* const editor = []() -> const LineEditor* {
        void* library = ::dlopen(VIDSYN_LINE_EDITOR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        static LineEditor found;
        const bool all =
            Look(library, "readline", found.read_line) &&
            Look(library, "add_history", found.add_history) &&
            Look(library, "rl_completion_matches", found.completion_matches) &&
            Look(library, "rl_attempted_completion_function",
                 found.attempted_completion_function) &&
            Look(library, "rl_attempted_completion_over", found.attempted_completion_over) &&
            Look(library, "rl_line_buffer", found.line_buffer);
        return all ? &found : nullptr;
    }();
    return editor;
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
    const LineEditor& editor = *Editor();
    const std::string line_before =
        std::string(*editor.line_buffer, static_cast<std::size_t>(start)) + text;
    // Where a command takes a file (run FILE, picture --svg FILE), editline completes the file
    // names; elsewhere only the console's words complete.
    *editor.attempted_completion_over = CompletesFileName(line_before) ? 0 : 1;
    if (*editor.attempted_completion_over == 0) return nullptr;
    completions = CompleteConsoleWord(line_before);
    if (completions.empty()) return nullptr;
    return editor.completion_matches(text, NextCompletion);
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
    if (const LineEditor* editor = Editor())
        *editor->attempted_completion_function = CompleteAtPrompt;
}

// The prompt without the editor: the line as typed, up to its end.
char* ReadPlainLine(const char* prompt) {
    std::fputs(prompt, stdout);
    std::fflush(stdout);
    std::string typed;
    if (!std::getline(std::cin, typed)) {
        std::cin.clear();
        return nullptr;
    }
    return strdup(typed.c_str());
}

bool StartsWith(const std::string& word, const std::string& start) {
    return word.compare(0, start.size(), start) == 0;
}

}  // namespace

TerminalRead ReadTerminalLine(const char* prompt, std::string& line) {
    StartTerminal();
    interrupted = 0;
    const LineEditor* editor = Editor();
    char* typed = editor ? editor->read_line(prompt) : ReadPlainLine(prompt);
    if (interrupted) {
        std::free(typed);
        interrupted = 0;
        return TerminalRead::kInterrupted;
    }
    if (!typed) return TerminalRead::kEnd;
    line = typed;
    std::free(typed);
    if (!line.empty() && editor) editor->add_history(line.c_str());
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
