// "vidsyn run -" at a terminal, typed as a person types: in a tmux pane with keys sent and the
// screen read back. Every wait is bounded; the tmux server is private to the test.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/machine_folder.h"

namespace {

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string Shell(const std::string& command) {
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> chunk;
    while (std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
        out.append(chunk.data(), n);
    pclose(pipe);
    return out;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The line typed is edited before it runs (Ctrl-A goes to its start), and Up brings the last
// line back from the history.
TEST(TerminalPrompt, LinesAreEditedAndRecalledBeforeTheyRun) {
    vidsyn_test::MachineFolder scratch;
    const std::string tmux = "tmux -f /dev/null -S " + Quote((scratch.path() / "tmux").string());
    const char* bin = std::getenv("VIDSYN_BIN");
    const std::string vidsyn = std::string(bin ? bin : VIDSYN_BINARY_DIR "/bin") + "/vidsyn";
    Shell(tmux + " new-session -d -x 120 -y 40 -s prompt " + Quote(Quote(vidsyn) + " run -"));
    auto keys = [&](const std::string& k) { Shell(tmux + " send-keys -t prompt " + k); };
    auto wait_for = [&](const std::string& part, std::size_t times) {
        std::string screen;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            screen = Shell(tmux + " capture-pane -p -S -200 -t prompt");
            if (Count(screen, part) >= times) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return screen;
    };
    wait_for("vidsyn> ", 1);
    keys("'et 640x480x8' C-a s Enter");
    std::string screen = wait_for("SetMode 640x480x8 -> 0", 1);
    EXPECT_EQ(Count(screen, "SetMode 640x480x8 -> 0"), 1u) << screen;
    keys("Up Enter");
    screen = wait_for("SetMode 640x480x8 -> 0", 2);
    EXPECT_EQ(Count(screen, "SetMode 640x480x8 -> 0"), 2u) << screen;
    keys("C-d");
    Shell(tmux + " kill-server");
}

}  // namespace
