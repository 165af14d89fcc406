// The console's command syntax: chains joined by "+" words and scripts with comments.
#include <gtest/gtest.h>

#include <sstream>

#include "tool/console/console.h"

namespace {

using vidsyn_tool::CommandWords;

TEST(ConsoleSyntax, PlusWordsSeparateCommandsAndEmptyOnesAreDropped) {
    // The doubled "+" and the one at the end each leave an empty command, so nine words give two
    // commands.
    auto commands = vidsyn_tool::SplitChain(
        {"set", "1024x768x16", "--virtual", "1280", "+", "+", "zoom", "on", "+"});
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0], (CommandWords{"set", "1024x768x16", "--virtual", "1280"}));
    EXPECT_EQ(commands[1], (CommandWords{"zoom", "on"}));
}

TEST(ConsoleSyntax, ScriptLinesAreCommandsAndHashStartsAComment) {
    // Covers a comment on its own line, after words and directly against a word, lines that are
    // empty or blank, a tab between words, and a carriage return that must not stick to "on".
    std::istringstream script(
        "# a mode set and a zoom\n"
        "set 800x600x8   # comment after the words\n"
        "\n"
        "   \t\n"
        "zoom\ton\r\n"
        "#set 640x480x8\n");
    auto commands = vidsyn_tool::ParseScript(script);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0], (CommandWords{"set", "800x600x8"}));
    EXPECT_EQ(commands[1], (CommandWords{"zoom", "on"}));
}

TEST(ConsoleSyntax, NumbersAreDecimalOrHexadecimalAndNothingElse) {
    std::uint32_t value = 0;
    EXPECT_TRUE(vidsyn_tool::ParseUnsigned("0x8000", value));
    EXPECT_EQ(value, 0x8000u);
    EXPECT_TRUE(vidsyn_tool::ParseUnsigned("4294967295", value));
    EXPECT_EQ(value, 0xFFFFFFFFu);
    // 4294967296 is one more than 32 bits hold, and "0x" has a prefix but no digits. Signs and
    // trailing letters are refused too.
    for (const char* bad : {"", "-1", "+1", "12x", "0x", "4294967296", "on"})
        EXPECT_FALSE(vidsyn_tool::ParseUnsigned(bad, value)) << bad;
}

}  // namespace
