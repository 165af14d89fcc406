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

    bool Start(const std::string& command) {
        std::string output;
        return RunCommand(tmux_ + " new-session -d -x 100 -y 30 -s dialog " + ShellQuote(command),
                          &output) == 0;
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

}  // namespace
}  // namespace installer_test
