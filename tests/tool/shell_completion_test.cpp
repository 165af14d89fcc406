// The completion scripts the build writes, run in bash and zsh as the shells run them at a Tab.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/tool_run.h"

namespace {

// A shell command line's output.
std::string Shell(const std::string& command) {
    return vidsyn_test::RunShell(command).out;
}

// The words offered after the words typed (the last one being completed).
std::string Offered(const std::string& words) {
    const std::string script = VIDSYN_BINARY_DIR "/completion/vidsyn";
    return Shell("bash -c 'source " + script + "; COMP_WORDS=(vidsyn " + words +
                 "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _vidsyn; echo ${COMPREPLY[*]}'");
}

// The words zsh's script hands to compadd after the words typed (the last one being
// completed); "files" when it completes file names.
std::string OfferedByZsh(const std::string& words, int current) {
    const std::string script = VIDSYN_BINARY_DIR "/completion/_vidsyn";
    return Shell(
        "zsh -c 'compadd() { print -r -- \"${@:2}\"; }; _files() { print files; }; "
        "complete() { source " +
        script + "; }; words=(vidsyn " + words + "); CURRENT=" + std::to_string(current) +
        "; complete' 2>&1");
}

TEST(ShellCompletion, ZshOffersTheSameWords) {
    if (Shell("command -v zsh").empty()) GTEST_SKIP() << "zsh is not installed";
    EXPECT_EQ(OfferedByZsh("zoom ''", 3), "on off query caps --report --json +\n");
    EXPECT_EQ(OfferedByZsh("timing import ''", 4), "--help --name --json\n");
    EXPECT_EQ(OfferedByZsh("--machine ''", 3), "files\n");
    const std::string after_plus = OfferedByZsh("set 640x480x8 + ''", 5);
    EXPECT_NE(after_plus.find("output"), std::string::npos) << after_plus;
    EXPECT_EQ(after_plus.find("modes"), std::string::npos) << after_plus;  // no console command
}

TEST(ShellCompletion, BashOffersCommandsTheirWordsAndOptions) {
    struct Case {
        const char* words;
        const char* offered;
    };
    const Case cases[] = {
        {"zo", "zoom\n"},
        {"--json ti", "timing\n"},
        {"zoom o", "on off\n"},
        {"timing import --n", "--name\n"},  // a subcommand's own options
        {"monitor import --i", "--install\n"},
        {"set 640x480x8 + out", "output\n"},                // a new console command after "+"
        {"set 640x480x8 + mo", "modename mode monitor\n"},  // not modes: no console command
        {"--machine /nonexistent-folder-for-the-test", "\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Offered(c.words), c.offered) << c.words;
}

}  // namespace
