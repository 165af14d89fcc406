// Modes as users write them: WIDTHxHEIGHTxBPP or the profile files' WIDTH,HEIGHT,BPP, taken by
// every command that names a mode.
#include "tool/base/mode_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/tool_run.h"

namespace {

// Runs each text through ParseModeSize and compares both the verdict and the three numbers. The
// table pins the edges: 65535 is the largest value a 16-bit field holds and is accepted, 65536 is
// refused, and the two separators may not be mixed in one text.
TEST(ModeText, BothSpellingsAndNothingElse) {
    const struct {
        const char* text;
        bool valid;
        std::uint16_t width, height, bpp;
    } cases[] = {
        {"1024x768x16", true, 1024, 768, 16},
        {"1024,768,16", true, 1024, 768, 16},
        {"640X480X8", true, 640, 480, 8},
        {"65535x1x1", true, 65535, 1, 1},
        {"1024x768,16", false, 0, 0, 0},
        {"1024x768", false, 0, 0, 0},
        {"1024x768x16x", false, 0, 0, 0},
        {"65536x1x1", false, 0, 0, 0},
        {" 1024x768x16", false, 0, 0, 0},
        {"x768x16", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"-1x768x16", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto mode = vidsyn_tool::ParseModeSize(c.text);
        ASSERT_EQ(mode.has_value(), c.valid);
        // A refused text has no numbers to compare, and reading through the empty optional would
        // be undefined; the zeros in those rows are fillers.
        if (!mode) continue;
        EXPECT_EQ(mode->width, c.width);
        EXPECT_EQ(mode->height, c.height);
        EXPECT_EQ(mode->bpp, c.bpp);
    }
}

TEST(ModeText, EveryCommandTakesBothSpellings) {
    for (const char* words : {"timing 1024x768x16", "timing 1024,768,16", "program 800x600x8",
                              "set 800,600,8", "rates 640,480,8"}) {
        // The exit status alone is compared; the merged output is there to explain a failure.
        const vidsyn_test::ToolRun run = vidsyn_test::RunToolMerged(words);
        EXPECT_EQ(run.status, 0) << words << "\n" << run.out;
    }
}

}  // namespace
