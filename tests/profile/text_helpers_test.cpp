// Text and number helpers: number forms, the shared scan position, bounded copies, the name
// search and path joining.
#include "vidsyn/profile/text_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "vidsyn/records/library_state.h"

namespace vidsyn::profile {
namespace {

// Every test runs on its own new state, so a scan or append position saved by one test cannot
// reach the next. The member order matters: lib is bound to *state, so state must be declared and
// built first.
class TextHelpers : public ::testing::Test {
  protected:
    std::unique_ptr<LibraryState> state = std::make_unique<LibraryState>();
    LibraryState& lib = *state;
};

// Most cases use -7 as the default, a value that none of the parsed texts produces, so a fallback
// can be told from a parsed number.
struct NumberCase {
    const char* text;
    std::int32_t default_value;
    std::int32_t expected;
};

TEST_F(TextHelpers, ParseNumberForms) {
    // A decimal point scales the result by 1000 and keeps three fraction digits: "1.23456" gives 1
    // * 1000 + 234 = 1234. A minus sign applies to decimal forms but not to hexadecimal ones, so
    // "-0x10" is 16. Values wrap to 32 bits: 4294967297 is 2^32 + 1 and gives 1. Only one "=" is
    // skipped before the number, so "==5" falls back to the default.
    const NumberCase cases[] = {
        {"0x1F", -7, 31},      {"0X1f", -7, 31},  {"-0x10", -7, 16},    {"0x", -7, -7},
        {"0xg", -7, -7},       {"-25", -7, -25},  {"-2.5", -7, -2500},  {"1.23456", -7, 1234},
        {"25.175", -7, 25175}, {"1.5", -7, 1500}, {"5.", -7, 5000},     {".5", -7, 500},
        {"25", -7, 25},        {"-", -7, 1},      {"+", -7, 0},         {"+ 5", -7, 0},
        {"", -7, -7},          {"abc", -7, -7},   {".", -7, -7},        {"  =  42", -7, 42},
        {"@-3", -7, -3},       {"\t,7", -7, 7},   {"640x480", -7, 640}, {"4294967297", 0, 1},
        {"0xFFFFFFFF", 0, -1}, {"+12", 0, 12},    {"==5", -7, -7},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(ParseNumber(lib, c.text, c.default_value), c.expected) << "text " << c.text;
    }
}

// The first value comes from the text itself, the second and third from calls with a null text,
// which go on where the previous call stopped.
struct ScanCase {
    const char* text;
    std::int32_t default_value;
    std::int32_t first, second, third;
};

TEST_F(TextHelpers, ParseNumberContinuesAtTheScanPosition) {
    // An empty field yields the default but still uses up a comma, so "1,,3" gives 1, 9, 3.
    // Without a separator to skip, as at the "x", the position does not move.
    const ScanCase cases[] = {
        {"640, 480 @60", -1, 640, 480, 60}, {"1,,3", 9, 1, 9, 3},
        {"640x480", -1, 640, -1, -1},  // stuck at the "x": every later call gives the default
        {"0x10,0x20*3", -1, 16, 32, 3},     {"7", -1, 7, -1, -1},
    };
    for (const ScanCase& c : cases) {
        EXPECT_EQ(ParseNumber(lib, c.text, c.default_value), c.first) << c.text;
        EXPECT_EQ(ParseNumber(lib, nullptr, c.default_value), c.second) << c.text;
        EXPECT_EQ(ParseNumber(lib, nullptr, c.default_value), c.third) << c.text;
    }
}

TEST_F(TextHelpers, ParseNumberWithoutAnyTextGivesTheDefault) {
    EXPECT_EQ(ParseNumber(lib, nullptr, 77), 77);  // no scan position yet
    // A named array is needed here because the saved position is compared by address. After
    // reading "5" it points at the terminating NUL, text + 1.
    const char text[] = "5";
    ParseNumber(lib, text, 0);
    EXPECT_EQ(lib.profile.text.scan_position, text + 1);
    EXPECT_EQ(ParseNumber(lib, "", 3), 3);
    EXPECT_EQ(lib.profile.text.scan_position, text + 1) << "an empty text leaves the scan alone";
}

TEST_F(TextHelpers, ReadTokenAndParseNumberShareTheScan) {
    char field[16];
    EXPECT_STREQ(ReadToken(lib, "  ramdac1 , x", field, 10), "ramdac1");
    EXPECT_STREQ(ReadToken(lib, nullptr, field, 10), "x");

    // Text and number fields can be read in turn from one line. ParseNumber stops at the comma
    // after 25.175; the next ReadToken skips that comma and the TAB, then drops the space before
    // the following comma.
    EXPECT_STREQ(ReadToken(lib, "icd2061, 25.175,\tname\t ,9", field, 15), "icd2061");
    EXPECT_EQ(ParseNumber(lib, nullptr, 0), 25175);
    EXPECT_STREQ(ReadToken(lib, nullptr, field, 15), "name\t") << "only spaces are trimmed";
    EXPECT_EQ(ParseNumber(lib, nullptr, 0), 9);
}

// The count excludes the NUL: with 3, field[0] to field[3] are written and field[4] keeps its fill
// byte. A field longer than the count is not lost, as the next call returns its remainder.
TEST_F(TextHelpers, ReadTokenStopsAtCountAndLineEnd) {
    char field[8];
    std::memset(field, 0xCC, sizeof field);
    EXPECT_STREQ(ReadToken(lib, "abcdefgh", field, 3), "abc");
    EXPECT_EQ(static_cast<unsigned char>(field[4]), 0xCC) << "count + 1 bytes at most";
    EXPECT_STREQ(ReadToken(lib, nullptr, field, 3), "def") << "the rest of a long field";
    EXPECT_STREQ(ReadToken(lib, "ab\r\ncd", field, 7), "ab");
    EXPECT_STREQ(ReadToken(lib, "   ", field, 7), "");
}

// With no text given and no scan position saved yet, the result is null and nothing is written. A
// text of blanks differs: it gives an empty string.
TEST_F(TextHelpers, ReadTokenWithNothingToReadLeavesTheBuffer) {
    char field[4] = {'\xCC', '\xCC', '\xCC', '\xCC'};
    EXPECT_EQ(ReadToken(lib, nullptr, field, 3), nullptr);
    EXPECT_EQ(static_cast<unsigned char>(field[0]), 0xCC);
}

// The size includes the NUL. A result of 0 means either an empty value or one that did not fit; in
// the second case the buffer still holds the cut, terminated text.
struct CopyCase {
    const char* source;
    std::uint16_t size;
    const char* copied;
    std::uint16_t result;
};

TEST_F(TextHelpers, CopyValueLeavesOutQuotesAndRefusesWhatDoesNotFit) {
    // Quotes are dropped wherever they stand, but an unread closing quote counts as text left
    // over: quoted abc is refused at size 4, while plain abc fits. The string with \x01 is split
    // in two because "\x01b" would be read as a single hex escape.
    const CopyCase cases[] = {
        {"\"abc\"", 5, "abc", 3},
        {"\"abc\"", 4, "abc", 0},
        {"\"abc\"", 3, "ab", 0},
        {"ab'c'd\r\nx", 10, "abcd", 4},
        {"abc", 4, "abc", 3},
        {"abcd", 4, "abc", 0},
        {"\n", 4, "", 0},
        {"a\x01"
         "b",
         4,
         "a\x01"
         "b",
         3},
        {"x", 1, "", 0},
    };
    for (const CopyCase& c : cases) {
        char buffer[16];
        std::memset(buffer, 0xCC, sizeof buffer);
        EXPECT_EQ(CopyValue(buffer, c.source, c.size), c.result) << c.source << " " << c.size;
        EXPECT_STREQ(buffer, c.copied) << c.source << " " << c.size;
        // The byte just past the given size must keep its fill value, which shows that the copy
        // stays within its bound.
        EXPECT_EQ(static_cast<unsigned char>(buffer[c.size]), 0xCC) << c.source;
    }
    // With size 0 there is no room even for a NUL, so the byte must stay untouched.
    char untouched = '\xCC';
    EXPECT_EQ(CopyValue(&untouched, "abc", 0), 0);
    EXPECT_EQ(static_cast<unsigned char>(untouched), 0xCC);
}

// Unlike CopyValue, a cut copy returns the length it stored, 3 here, and not 0. A null source
// gives an empty string.
TEST_F(TextHelpers, CopyTextAlwaysTerminates) {
    char buffer[6];
    std::memset(buffer, 0xCC, sizeof buffer);
    EXPECT_EQ(CopyText(buffer, "abcdef", 4), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(static_cast<unsigned char>(buffer[4]), 0xCC);
    EXPECT_EQ(CopyText(buffer, nullptr, 4), 0);
    EXPECT_STREQ(buffer, "");
}

struct FindCase {
    const char* name;
    const char* text;
    std::uint16_t limit;
    // The result points just past the matched name, not at its start.
    int offset;  // of the result from the text's start, -1 for absent
};

TEST_F(TextHelpers, FindNameQualifiesWholeNamesOutsideComments) {
    // The second DAC starts at offset 9 and ends before the "=" at 12. The limit bounds where a
    // match may start, inclusive: 9 finds it and 8 does not. The DAC at offset 2 is passed over as
    // it is in a comment.
    const char* lines = "; DAC=1\r\nDAC=2";
    const FindCase cases[] = {
        {"DAC", lines, 128, 12},  // the second line's "="
        {"dac", lines, 128, 12},
        {"AC", lines, 128, 12},  // a name may start anywhere in a line
        {"DA", lines, 128, -1},
        {"D~C", lines, 128, 12},  // "~" matches any one byte after the first
        {"~AC", lines, 128, -1},  // but not the first
        {"DAC", lines, 8, -1},    // beyond the limit
        {"DAC", lines, 9, 12},
        {"CARDFFFF.INI", "c:\\x\\cardffff.ini", 128, 17},
        {"CARDFFFF.INI", "c:\\x\\cardffff.inix", 128, -1},
        {"[A]", "x[A]y", 128, 4},  // ends in "]": qualifies whatever follows
        {"A", "A[", 128, 1},
        {"A", "", 128, -1},
    };
    for (const FindCase& c : cases) {
        const char* found = FindName(c.name, c.text, c.limit);
        EXPECT_EQ(found ? found - c.text : -1, c.offset) << c.name << " in " << c.text;
    }
}

struct PathCase {
    const char* directory;
    const char* subdirectory;
    const char* file;
    const char* expected;
};

TEST_F(TextHelpers, BuildPathJoinsWithSingleBackslashes) {
    // A null directory drops the subdirectory too and leaves the bare file name, whereas an empty
    // directory keeps the subdirectory without a leading backslash.
    const PathCase cases[] = {
        {"C:\\WIN\\APP", "TIMING", "TIMING.INI", "C:\\WIN\\APP\\TIMING\\TIMING.INI"},
        {"C:\\WIN\\APP\\", "TIMING", "TIMING.INI", "C:\\WIN\\APP\\TIMING\\TIMING.INI"},
        {"C:\\", "TIMING\\", "A.INI", "C:\\TIMING\\A.INI"},
        {nullptr, "TIMING", "TIMING.INI", "TIMING.INI"},
        {"", "TIMING", "MONITOR.INI", "TIMING\\MONITOR.INI"},
        {"D:\\VID", "", "TIMING\\VGA.INI", "D:\\VID\\TIMING\\VGA.INI"},
    };
    for (const PathCase& c : cases) {
        char path[128];
        EXPECT_STREQ(BuildPath(path, c.directory, c.subdirectory, c.file), c.expected);
    }
}

TEST_F(TextHelpers, BuildPathAndJoinTextCutAt127Bytes) {
    // 120 bytes plus "\TIMING" make exactly 127, so the cut removes the whole file name. With the
    // NUL the path fills 128 bytes, and path[128] is the guard.
    const std::string directory(120, 'D');
    char path[129];
    path[128] = '\xCC';
    BuildPath(path, directory.c_str(), "TIMING", "MONITOR.INI");
    EXPECT_EQ(std::strlen(path), 127u);
    EXPECT_EQ(std::string(path), (directory + "\\TIMING\\MONITOR.INI").substr(0, 127));
    EXPECT_EQ(static_cast<unsigned char>(path[128]), 0xCC);
    JoinText(path, directory.c_str(), directory.c_str());
    EXPECT_EQ(std::strlen(path), 127u);
    EXPECT_STREQ(JoinText(path, "ab", "cd"), "abcd");
}

TEST_F(TextHelpers, LineWalking) {
    EXPECT_STREQ(SkipSeparators("  = \tx"), "x");
    EXPECT_STREQ(SkipSeparators("==x"), "=x") << "one separator only";
    EXPECT_STREQ(SkipSeparators("x"), "x");
    EXPECT_EQ(SkipSeparators(nullptr), nullptr);
    EXPECT_STREQ(SkipPastEquals("a=b=c"), "b=c");
    EXPECT_STREQ(SkipPastEquals("abc"), "");

    // The control byte \x01 ends a line here, at index 5, although CopyValue copies it as text.
    const char line[] = "a\tb\xE9z\x01rest";
    EXPECT_EQ(LineEnd(line), line + 5) << "TAB and bytes of 128 and above are line text";
    EXPECT_EQ(LineLength(line), 5);
    // NextLine skips the whole run of line breaks, so empty lines are never returned as lines.
    EXPECT_STREQ(NextLine("ab\r\n\n\r\ncd"), "cd");
    EXPECT_STREQ(NextLine("ab"), "");
    EXPECT_EQ(TextLength("abc"), 3);
    EXPECT_EQ(TextLength(nullptr), 0);
}

TEST_F(TextHelpers, CaseFoldingIsAsciiOnly) {
    EXPECT_EQ(ToUpper('q'), 'Q');
    EXPECT_EQ(ToUpper('\xE9'), '\xE9');
    EXPECT_EQ(ToUpper('['), '[');
    EXPECT_EQ(EqualsIgnoreCase("Card1 & vga", "CARD1 & VGA"), 1);
    // These two bytes differ only by 0x20, as the two cases of an ASCII letter do, so folding
    // beyond ASCII would make them equal.
    EXPECT_EQ(EqualsIgnoreCase("\xE9", "\xC9"), 0);
    EXPECT_EQ(EqualsIgnoreCase("abc", "ab"), 0);
    EXPECT_EQ(EqualsIgnoreCase("ab", "abc"), 0);
    EXPECT_EQ(EqualsIgnoreCase("", ""), 1);
}

TEST_F(TextHelpers, ShiftTextOpensAndClosesGaps) {
    char text[16] = "abcdef";
    // The caller must provide the room: the six letters and their NUL now end at index 8 of 16.
    ShiftText(text, 2);
    EXPECT_STREQ(text + 2, "abcdef");
    // Removing four bytes takes the two-byte gap and then "ab", which leaves "cdef".
    ShiftText(text, -4);
    EXPECT_STREQ(text, "cdef");
    ShiftText(text, 0);
    EXPECT_STREQ(text, "cdef");
    ShiftText(text, -10);
    EXPECT_STREQ(text, "") << "removing more than the text leaves it empty";
}

// A null text continues at the end saved in lib by the previous call. Appending an empty string
// must leave that position valid for the next one.
TEST_F(TextHelpers, AppendTextChainsAtTheAppendPosition) {
    char text[32] = "ab";
    AppendText(lib, text, "cd");
    AppendText(lib, nullptr, "ef");
    AppendText(lib, nullptr, "");
    AppendText(lib, nullptr, "g");
    EXPECT_STREQ(text, "abcdefg");
}

TEST_F(TextHelpers, SectionHeaderAndDepthNames) {
    EXPECT_STREQ(SectionHeader(lib, "card1 & VGA"), "[card1 & VGA]");
    const std::string long_name(200, 'n');
    // A long name is cut to 125 bytes so that the closing bracket is kept: 1 + 125 + 1 = 127 bytes
    // before the NUL.
    EXPECT_EQ(std::string(SectionHeader(lib, long_name.c_str())),
              "[" + std::string(125, 'n') + "]");
    const std::pair<std::uint16_t, const char*> depths[] = {
        {4, "4BPP"}, {8, "8BPP"}, {15, "15BPP"}, {16, "16BPP"}, {24, "24BPP"}, {32, "32BPP"}};
    for (const auto& [bpp, name] : depths) EXPECT_STREQ(PixelDepthName(bpp), name);
}

}  // namespace
}  // namespace vidsyn::profile
