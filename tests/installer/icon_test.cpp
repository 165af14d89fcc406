// The icon resource "MyIcon" is a real icon file: one 32 x 32 image of 16 colours.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/installer/program_helpers.h"

namespace installer_test {
namespace {

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

unsigned Word(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8;
}
unsigned Dword(const std::string& bytes, std::size_t at) {
    return Word(bytes, at) | Word(bytes, at + 2) << 16;
}

TEST(IconTest, MyIconIsOne32By32ImageOf16Colours) {
    std::string ico = ReadFile(VIDSYN_SOURCE_DIR "/installer/MyIcon.ico");
    // Directory, one entry, then the image: header, 16 colours, 4-bit pixels, 1-bit mask.
    constexpr std::size_t kImageBytes = 40 + 16 * 4 + 32 * 32 / 2 + 32 * 32 / 8;
    ASSERT_EQ(ico.size(), 6 + 16 + kImageBytes);
    EXPECT_EQ(Word(ico, 0), 0u);  // reserved
    EXPECT_EQ(Word(ico, 2), 1u);  // an icon
    EXPECT_EQ(Word(ico, 4), 1u);  // one image
    EXPECT_EQ(static_cast<std::uint8_t>(ico[6]), 32);
    EXPECT_EQ(static_cast<std::uint8_t>(ico[7]), 32);
    EXPECT_EQ(static_cast<std::uint8_t>(ico[8]), 16);
    EXPECT_EQ(Dword(ico, 14), kImageBytes);
    EXPECT_EQ(Dword(ico, 18), 22u);
    EXPECT_EQ(Dword(ico, 22), 40u);  // the bitmap header's size
    EXPECT_EQ(Dword(ico, 26), 32u);
    EXPECT_EQ(Dword(ico, 30), 64u);  // colour rows and mask rows
    EXPECT_EQ(Word(ico, 34), 1u);
    EXPECT_EQ(Word(ico, 36), 4u);  // bits per pixel
}

// The committed icon is what its script draws, so a change to the picture cannot be left
// without the icon that shows it.
TEST(IconTest, MyIconIsWhatTheScriptMakes) {
    std::string output;
    if (RunCommand("command -v python3", &output) != 0) GTEST_SKIP() << "python3 is not installed";
    std::filesystem::path made =
        std::filesystem::temp_directory_path() / ("MyIcon-" + std::to_string(::getpid()) + ".ico");
    ASSERT_EQ(RunCommand("python3 " VIDSYN_SOURCE_DIR "/installer/make_icon.py " +
                             ShellQuote(made.string()),
                         &output),
              0)
        << output;
    EXPECT_EQ(ReadFile(made), ReadFile(VIDSYN_SOURCE_DIR "/installer/MyIcon.ico"));
    std::filesystem::remove(made);
}

}  // namespace
}  // namespace installer_test
