// The terminal dialog used as a person would: in a tmux pane, with keys sent and the screen
// read back. Every wait is bounded; the tmux server is private to the test and ended with it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/installer/installer_fixture.h"
#include "tests/installer/program_helpers.h"

namespace installer_test {
namespace {

constexpr auto kScreenTimeout = std::chrono::seconds(15);

class TmuxSession {
  public:
    explicit TmuxSession(const std::filesystem::path& socket)
        : tmux_("tmux -f /dev/null -S " + ShellQuote(socket.string())) {}
    ~TmuxSession() {
        std::string ignored;
        RunCommand(tmux_ + " kill-server", &ignored);
    }

    bool Start(const std::string& command, int columns = 100, int rows = 30) {
        std::string output;
        return RunCommand(tmux_ + " new-session -d -x " + std::to_string(columns) + " -y " +
                              std::to_string(rows) + " -s dialog " + ShellQuote(command),
                          &output) == 0;
    }
    // Changes the pane's size, as a user dragging the terminal window does (SIGWINCH).
    void Resize(int columns, int rows) {
        std::string ignored;
        RunCommand(tmux_ + " resize-window -t dialog -x " + std::to_string(columns) + " -y " +
                       std::to_string(rows),
                   &ignored);
    }
    void SendKey(const std::string& key) {
        std::string ignored;
        RunCommand(tmux_ + " send-keys -t dialog " + key, &ignored);
    }
    std::string Screen() {
        std::string screen;
        RunCommand(tmux_ + " capture-pane -p -t dialog", &screen);
        return screen;
    }
    // Waits until the screen shows every one of texts; returns the last screen seen.
    bool WaitFor(std::initializer_list<const char*> texts, std::string* screen) {
        auto deadline = std::chrono::steady_clock::now() + kScreenTimeout;
        for (;;) {
            *screen = Screen();
            bool all = true;
            for (const char* text : texts) all = all && screen->find(text) != std::string::npos;
            if (all) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

  private:
    std::string tmux_;
};

bool TmuxAvailable() {
    std::string output;
    return RunCommand("command -v tmux", &output) == 0 && !output.empty();
}

TEST_F(InstallerTest, TerminalDialogInstallsWithTabAndEnter) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    machine.Write("A/VSYNCTL.DLL", Pattern(4096));
    TmuxSession tmux(machine.path() / "tmux.sock");
    // The shell stays a while after the installer, so that its exit status can be read.
    ASSERT_TRUE(tmux.Start(ProgramPath("vidsyn-installer") + " --machine " +
                           ShellQuote(machine.path().string()) +
                           "; echo \"installer exit status $?\"; sleep 30"));

    std::string screen;
    ASSERT_TRUE(tmux.WaitFor({"tavkOPAL Z7/Z9 Update V1.00", "Welcome to the tavkOPAL Z7/Z9",
                              "software update.", "[>Install update<]", "Cancel"},
                             &screen))
        << screen;
    tmux.SendKey("Tab");
    ASSERT_TRUE(tmux.WaitFor({"[ Install update ]", "[>    Cancel    <]"}, &screen)) << screen;
    tmux.SendKey("Tab");
    ASSERT_TRUE(tmux.WaitFor({"[>Install update<]", "[     Cancel     ]"}, &screen)) << screen;
    EXPECT_FALSE(machine.Exists(kTemporaryTarget));

    tmux.SendKey("Enter");
    ASSERT_TRUE(tmux.WaitFor({"Installation successfully executed", "(i)", "information",
                              "You must restart your computer", "[> OK <]"},
                             &screen))
        << screen;
    tmux.SendKey("Enter");
    ASSERT_TRUE(tmux.WaitFor({"installer exit status 0"}, &screen)) << screen;

    EXPECT_EQ(machine.Read(kTemporaryTarget), Pattern(4096));
    EXPECT_NE(machine.Read(kWininit).find("VSYNCTL.DLL=C:\\WINDOWS\\SYSTEM\\VSYNCTL.001"),
              std::string::npos);
}

// A terminal narrower than the dialog gets a notice of the size it needs rather than a cut
// dialog; widened, it shows the whole dialog at once, and the keys worked all along.
TEST_F(InstallerTest, TerminalDialogFollowsTheTerminalsSize) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    machine.Write("A/VSYNCTL.DLL", Pattern(4096));
    TmuxSession tmux(machine.path() / "tmux.sock");
    ASSERT_TRUE(tmux.Start(ProgramPath("vidsyn-installer") + " --machine " +
                               ShellQuote(machine.path().string()) +
                               "; echo \"installer exit status $?\"; sleep 30",
                           50, 20));
    std::string screen;
    ASSERT_TRUE(tmux.WaitFor(
        {"The terminal is too small", "it needs 69 x 12", "presses \"Install update\""}, &screen))
        << screen;
    tmux.SendKey("Tab");
    ASSERT_TRUE(tmux.WaitFor({"presses \"Cancel\""}, &screen)) << screen;
    tmux.Resize(100, 30);
    ASSERT_TRUE(tmux.WaitFor({"Welcome to the tavkOPAL Z7/Z9", "[>    Cancel    <]"}, &screen))
        << screen;
    EXPECT_EQ(screen.find("too small"), std::string::npos) << screen;
    tmux.SendKey("Escape");
    ASSERT_TRUE(tmux.WaitFor({"installer exit status 0"}, &screen)) << screen;
    EXPECT_FALSE(machine.Exists(kTemporaryTarget));
}

}  // namespace
}  // namespace installer_test
