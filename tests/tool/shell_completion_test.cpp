// The bash completion the build writes, run in bash as the shell runs it at a Tab.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

std::string Shell(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> chunk;
    while (std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
        out.append(chunk.data(), n);
    pclose(pipe);
    return out;
}

// The words offered after the words typed (the last one being completed).
std::string Offered(const std::string& words) {
    const std::string script = VIDSYN_BINARY_DIR "/completion/vidsyn";
    return Shell("bash -c 'source " + script + "; COMP_WORDS=(vidsyn " + words +
                 "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _vidsyn; echo ${COMPREPLY[*]}'");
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
        {"set 640x480x8 + out", "output\n"},  // a new console command after "+"
        {"--machine /nonexistent-folder-for-the-test", "\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Offered(c.words), c.offered) << c.words;
}

}  // namespace
