// The completion scripts the build writes, run in bash and zsh as the shells run them at a Tab:
// the words offered after the words typed, never one already given, and file or folder names
// where a command takes a path; and in a real shell at a terminal, a Tab completing a file name.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/machine_folder.h"
#include "tests/support/tool_run.h"

namespace {

const std::string kVidsyn = VIDSYN_BINARY_DIR "/bin/vidsyn";

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A shell command line's output.
std::string Shell(const std::string& command) {
    return vidsyn_test::RunShell(command).out;
}

// A folder with the files and folders a completion of paths meets.
class CompletionFolder {
  public:
    CompletionFolder() {
        folder_.Write("log.txt", "set 640x480x8\n");
        folder_.Write("d1.edid", "");
        folder_.Write("d1.svg", "");
        std::filesystem::create_directory(folder_.path() / "lo-pc");
    }
    std::string path() const { return folder_.path().string(); }

  private:
    vidsyn_test::MachineFolder folder_;
};

// The words bash's script offers after the words typed (the last one being completed), in the
// folder given, sorted.
std::string Offered(const std::string& words, const std::string& folder = "/") {
    const std::string script = VIDSYN_BINARY_DIR "/completion/vidsyn";
    return Shell("cd " + Quote(folder) + " && bash -c 'source " + script + "; COMP_WORDS=(" +
                 kVidsyn + " " + words +
                 "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _vidsyn; "
                 "printf \"%s\\n\" \"${COMPREPLY[@]}\" | sort | tr \"\\n\" \" \"'");
}

TEST(ShellCompletion, BashOffersCommandsTheirWordsAndOptionsOnce) {
    struct Case {
        const char* words;
        const char* offered;
    };
    const Case cases[] = {
        {"zo", "zoom "},
        {"--json ti", "timing "},
        {"zoom o", "off on "},
        {"zoom --report \"\"", "+ --json caps off on query "},  // --report is given already
        {"adjust set \"\"",
         "+ --json --preview hpos hsize vpos vsize "},  // not begin get ... again
        {"timing import --n", "--name "},               // a subcommand's options
        {"monitor import --i", "--install "},
        {"timing gen", "generate "},
        {"set 640x480x8 + out", "output "},                // a new console command after "+"
        {"set 640x480x8 + mo", "mode modename monitor "},  // not modes: no console command
        {"help timing \"\"", "generate import "},
        {"--machine /nonexistent-folder-for-the-test", " "},
    };
    for (const Case& c : cases) EXPECT_EQ(Offered(c.words), c.offered) << c.words;
}

// Wherever a command takes a file, the folder's names are offered; where it takes a folder,
// only folders.
TEST(ShellCompletion, BashOffersFileNamesWhereACommandTakesAPath) {
    const CompletionFolder folder;
    struct Case {
        const char* words;
        const char* offered;
    };
    const Case cases[] = {
        {"run lo", "lo-pc log.txt "},
        {"monitor import d1.e", "d1.edid "},
        {"monitor export d1.e", "d1.edid "},
        {"picture --svg d1.s", "d1.svg "},
        {"picture 640x480x8 --svg d1", "d1.edid d1.svg "},
        {"profile get lo", "lo-pc log.txt "},
        {"--machine lo", "lo-pc "},
        {"machine new lo", "lo-pc "},
        {"set lo", " "},  // a mode, no file
    };
    for (const Case& c : cases) EXPECT_EQ(Offered(c.words, folder.path()), c.offered) << c.words;
}

// What zsh's script hands to compadd after the words typed (the last one being completed), and
// "files" (or "files -/" for folders) where it completes paths with _files.
std::string OfferedByZsh(const std::string& words, int current) {
    const std::string script = VIDSYN_BINARY_DIR "/completion/_vidsyn";
    return Shell(
        "zsh -c 'compadd() { print -r -- \"${@:2}\"; }; _files() { print files $@; }; "
        "complete() { source " +
        script + "; }; words=(" + kVidsyn + " " + words + "); CURRENT=" + std::to_string(current) +
        "; complete' 2>&1");
}

TEST(ShellCompletion, ZshOffersTheSameWords) {
    if (Shell("command -v zsh").empty()) GTEST_SKIP() << "zsh is not installed";
    EXPECT_EQ(OfferedByZsh("zoom \"\"", 3), "on off query caps --report --json +\n");
    EXPECT_EQ(OfferedByZsh("adjust set \"\"", 4), "hsize vsize hpos vpos --preview --json +\n");
    EXPECT_EQ(OfferedByZsh("timing import \"\"", 4), "--help --name --json --machine\n");
    EXPECT_EQ(OfferedByZsh("--machine \"\"", 3), "files -/\n");
    EXPECT_EQ(OfferedByZsh("run \"\"", 3), "files\n");
    EXPECT_EQ(OfferedByZsh("monitor import \"\"", 4), "--help --json --install --machine\nfiles\n");
    const std::string after_plus = OfferedByZsh("set 640x480x8 + \"\"", 5);
    EXPECT_NE(after_plus.find("output"), std::string::npos) << after_plus;
    EXPECT_EQ(after_plus.find("modes"), std::string::npos) << after_plus;  // no console command
}

// A real shell at a terminal (a private tmux server's pane), with the completion loaded as the
// shell loads it: a Tab after `vidsyn run lo` and after `monitor import d1.e` completes the
// file's name on the command line.
class ShellAtATerminal : public ::testing::Test {
  protected:
    void Start(const std::string& shell) {
        Shell(tmux_ + " new-session -d -x 150 -y 20 -s shell -c " + Quote(folder_.path()) + " " +
              Quote(shell));
    }
    void TearDown() override { Shell(tmux_ + " kill-server"); }
    void Keys(const std::string& keys) { Shell(tmux_ + " send-keys -t shell " + keys); }
    // The screen once part shows on it, or after 15 s.
    std::string WaitFor(const std::string& part) {
        std::string screen;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            screen = Shell(tmux_ + " capture-pane -p -t shell");
            if (screen.find(part) != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return screen;
    }
    void ExpectFileNamesComplete() {
        Keys("'echo typed vidsyn run lo' Tab 'g' Tab Enter");
        std::string screen = WaitFor("typed vidsyn run log.txt");
        EXPECT_NE(screen.find("typed vidsyn run log.txt"), std::string::npos) << screen;
        Keys("'echo typed vidsyn monitor import d1.e' Tab Enter");
        screen = WaitFor("typed vidsyn monitor import d1.edid");
        EXPECT_NE(screen.find("typed vidsyn monitor import d1.edid"), std::string::npos) << screen;
    }

    CompletionFolder folder_;
    vidsyn_test::MachineFolder scratch_;
    const std::string tmux_ = "tmux -f /dev/null -S " + Quote((scratch_.path() / "tmux").string());
};

// The completion is of the program "vidsyn", so the line is typed after an "echo typed"
// that a function of that name turns back into a call of vidsyn's completion: the pane shows
// what the Tab made of the line, and nothing runs.
TEST_F(ShellAtATerminal, BashCompletesFileNames) {
    const std::filesystem::path rc = scratch_.path() / "bashrc";
    std::ofstream(rc) << "PS1='ready> '\nPATH=" << VIDSYN_BINARY_DIR "/bin:$PATH\n"
                      << "source " VIDSYN_BINARY_DIR "/completion/vidsyn\n"
                      << "_typed() { COMP_WORDS=(\"${COMP_WORDS[@]:2}\"); "
                         "((COMP_CWORD -= 2)); _vidsyn; }\n"
                      << "complete -F _typed echo\n";
    Start("bash --noprofile --rcfile " + rc.string() + " -i");
    WaitFor("ready>");
    ExpectFileNamesComplete();
}

TEST_F(ShellAtATerminal, ZshCompletesFileNames) {
    if (Shell("command -v zsh").empty()) GTEST_SKIP() << "zsh is not installed";
    const std::filesystem::path dot = scratch_.path() / "zdot";
    const std::filesystem::path functions = scratch_.path() / "functions";
    std::filesystem::create_directories(dot);
    std::filesystem::create_directories(functions);
    std::filesystem::copy_file(VIDSYN_BINARY_DIR "/completion/_vidsyn", functions / "_vidsyn");
    // As with bash, "echo typed" stands for vidsyn: its words from the third on are
    // completed as vidsyn's.
    std::ofstream(dot / ".zshrc") << "PS1='ready> '\npath=(" VIDSYN_BINARY_DIR "/bin $path)\n"
                                  << "fpath=(" << functions.string() << " $fpath)\n"
                                  << "autoload -U compinit && compinit -u -D\n"
                                  << "_typed() { shift 2 words; (( CURRENT -= 2 )); _vidsyn; }\n"
                                  << "compdef _typed echo\n";
    Start("env ZDOTDIR=" + dot.string() + " zsh -i");
    WaitFor("ready>");
    ExpectFileNamesComplete();
}

}  // namespace
