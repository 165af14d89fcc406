// "vidsyn run -" at a terminal, typed as a person types: in a tmux pane with keys sent and the
// screen read back. Every wait is bounded; the tmux server is private to the test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/machine_folder.h"
#include "tests/support/tool_run.h"

namespace {

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A shell command line's output and errors, as a terminal shows them.
std::string Shell(const std::string& command) {
    return vidsyn_test::RunShell(command, vidsyn_test::ErrorOutput::kMerged).out;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The console in a private tmux server's pane: keys are sent, the screen is read back.
class TerminalPrompt : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* bin = std::getenv("VIDSYN_BIN");
        const std::string vidsyn = std::string(bin ? bin : VIDSYN_BINARY_DIR "/bin") + "/vidsyn";
        // The pane's shell prints the console's exit status when it ends.
        Shell(tmux_ + " new-session -d -x 120 -y 60 -s prompt " +
              Quote(Quote(vidsyn) + Words() + "; echo exit status $?; sleep 30"));
    }
    // The words after the program's name.
    virtual std::string Words() const { return " run -"; }
    void TearDown() override { Shell(tmux_ + " kill-server"); }

    void Keys(const std::string& keys) { Shell(tmux_ + " send-keys -t prompt " + keys); }
    // The screen once part shows on it `times` times, or after 15 s.
    std::string WaitFor(const std::string& part, std::size_t times = 1) {
        std::string screen;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            screen = Shell(tmux_ + " capture-pane -p -S -200 -t prompt");
            if (Count(screen, part) >= times) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return screen;
    }

    vidsyn_test::MachineFolder scratch_;
    const std::string tmux_ = "tmux -f /dev/null -S " + Quote((scratch_.path() / "tmux").string());
};

// The line typed is edited before it runs (Ctrl-A goes to its start), and Up brings the last
// line back from the history.
TEST_F(TerminalPrompt, LinesAreEditedAndRecalledBeforeTheyRun) {
    WaitFor("vidsyn>");
    Keys("'et 640x480x8' C-a s Enter");
    std::string screen = WaitFor("SetMode 640x480x8 -> 0");
    EXPECT_EQ(Count(screen, "SetMode 640x480x8 -> 0"), 1u) << screen;
    Keys("Up Enter");
    screen = WaitFor("SetMode 640x480x8 -> 0", 2);
    EXPECT_EQ(Count(screen, "SetMode 640x480x8 -> 0"), 2u) << screen;
    Keys("C-d");
    EXPECT_NE(WaitFor("exit status 0").find("exit status 0"), std::string::npos);
}

// A person at the prompt: help, a typo that is reported with the word meant while the mode
// and the open adjustment stay (adjust get answers after it), Ctrl-C dropping a half-typed
// line, Tab completing a command's word, and quit.
TEST_F(TerminalPrompt, MistakesAndInterruptsKeepTheSession) {
    WaitFor("vidsyn>");
    Keys("'help' Enter");
    std::string screen = WaitFor("quit or Ctrl-D ends");
    EXPECT_NE(screen.find("zoom on|off|query|caps [--report]"), std::string::npos) << screen;
    Keys("'set 800x600x8 + adjust begin' Enter");  // a chain, as on the command line
    WaitFor("BeginAdjust -> 0");
    Keys("'adjust get hsze' Enter");
    screen = WaitFor("did you mean \"hsize\"");
    EXPECT_NE(screen.find("did you mean \"hsize\""), std::string::npos) << screen;
    // A mistyped command reads as on the command line, without a file and line.
    Keys("'sett 640x480x8' Enter");
    screen = WaitFor("is not a command");
    EXPECT_NE(screen.find("vidsyn: \"sett\" is not a command (did you mean \"set\"?)"),
              std::string::npos)
        << screen;
    // Half a line, then Ctrl-C: it never runs, and the next line does.
    Keys("'set 1024x768x8' C-c");
    WaitFor("^C");
    Keys("'adjust get hs' Tab Enter");
    screen = WaitFor("Adjust get hsize -> 0");
    EXPECT_NE(screen.find("Adjust get hsize -> 0"), std::string::npos) << screen;
    Keys("mode Enter");
    screen = WaitFor("GetModeInfo -> ");
    EXPECT_EQ(screen.find("SetMode 1024x768x8"), std::string::npos) << screen;
    EXPECT_NE(screen.find("width 800  height 600"), std::string::npos) << screen;
    Keys("quit Enter");
    screen = WaitFor("exit status");
    // The typo was forgiven at the prompt: a person who typed quit asked to quit.
    EXPECT_NE(screen.find("exit status 0"), std::string::npos) << screen;
}

// Where a command takes a file, Tab completes the file's name.
TEST_F(TerminalPrompt, TabCompletesAScriptsFileName) {
    std::ofstream(scratch_.path() / "script-one.txt") << "set 640x480x8\n";
    WaitFor("vidsyn>");
    Keys(Quote("run " + (scratch_.path() / "script-o").string()) + " Tab Enter");
    const std::string screen = WaitFor("SetMode 640x480x8 -> 0");
    EXPECT_NE(screen.find("script-one.txt"), std::string::npos) << screen;
    EXPECT_NE(screen.find("SetMode 640x480x8 -> 0"), std::string::npos) << screen;
    Keys("C-d");
}

// Ctrl-C while a long script runs from the prompt ends the script after the command it is in;
// the session goes on.
TEST_F(TerminalPrompt, InterruptEndsARunningScriptNotTheSession) {
    const std::filesystem::path script = scratch_.path() / "long.txt";
    {
        std::ofstream out(script);
        for (int i = 0; i < 20000; ++i) out << "set 640x480x8\n";
    }
    WaitFor("vidsyn>");
    Keys(Quote("run " + script.string()) + " Enter");
    WaitFor("SetMode 640x480x8 -> 0");
    Keys("C-c");
    std::string screen = WaitFor("the command was interrupted");
    EXPECT_NE(screen.find("the command was interrupted"), std::string::npos) << screen;
    Keys("'mode' Enter");
    screen = WaitFor("GetModeInfo -> 0");
    EXPECT_NE(screen.find("width 640  height 480"), std::string::npos) << screen;
    Keys("C-d");
    EXPECT_NE(WaitFor("exit status 0").find("exit status 0"), std::string::npos);
}

// The tool alone at a terminal is the console, and its first line says how to get help and
// how to leave.
class BareToolAtATerminal : public TerminalPrompt {
    std::string Words() const override { return ""; }
};

TEST_F(BareToolAtATerminal, OpensTheConsole) {
    std::string screen = WaitFor("vidsyn>");
    EXPECT_NE(screen.find("console on a temporary copy of the example machine: \"help\" lists "
                          "the commands, \"quit\" or Ctrl-D leaves."),
              std::string::npos)
        << screen;
    Keys("'set 640x480x8' Enter");
    screen = WaitFor("SetMode 640x480x8 -> 0");
    EXPECT_NE(screen.find("SetMode 640x480x8 -> 0"), std::string::npos) << screen;
    Keys("C-d");
    EXPECT_NE(WaitFor("exit status 0").find("exit status 0"), std::string::npos);
}

}  // namespace
