// The profile reader: the INI rules for sections, entries and values, buffer sizes, section
// listings, the one-section cache and block-wise header search in large files.
#include "vidsyn/profile/profile_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/profile/profile_fixture.h"
#include "vidsyn/profile/file_slots.h"
#include "vidsyn/profile/profile_writer.h"

namespace vidsyn::profile {
namespace {

using vidsyn_test::FaultKind;

// Checks reading of INI text at three levels: whole lookups by ProfileGetString, loading one
// section from an open slot with LoadSection, and the searches within a block of text. A lookup
// loads the named section through a file slot, keeps it as the single cached section, then picks
// out one value or lists the lines. Writes made through the library drop that cache, but files
// replaced directly on the in-memory disk do not, so tests that reuse a path and section must call
// InvalidateSectionCache.
constexpr const char* kPath = "C:\\TAVK\\TIMING\\CARD021A.INI";

class ProfileReader : public ::testing::Test, protected vidsyn_test::ProfileFixture {
  protected:
    // Reads with a generous buffer and returns the text, checking the count matches it.
    std::string Get(const char* section, const char* key, const char* default_text = "dflt",
                    const char* path = kPath) {
        char buffer[256];
        const std::uint16_t n =
            ProfileGetString(lib, section, key, default_text, buffer, sizeof buffer, path);
        EXPECT_EQ(n, std::strlen(buffer)) << section << "/" << key;
        return buffer;
    }
};

struct EntryCase {
    const char* file;
    const char* section;
    const char* key;
    const char* expected;
};

TEST_F(ProfileReader, EntryAndValueRules) {
    // The first match wins for repeated keys and repeated sections. Leading blanks, tabs and
    // commas are skipped, quotes are removed, and a value with nothing left gives the default. A
    // semicolon inside a value is kept, so "'abc' ; note" reads as "abc ; note". A "[" ends the
    // section even in the middle of a line, which is why "a[1]" reads as "a" and the x entry after
    // it is not found.
    const EntryCase cases[] = {
        {"[Mode]\r\nWidth = 5\r\n", "Mode", "width", "dflt"},  // blank before "="
        {"[Mode]\r\nWidth=5\r\n", "mode", "WIDTH", "5"},
        {"[C]\r\npll=  'abc' ; note\r\n", "C", "pll", "abc ; note"},
        {"[C]\r\npll=\r\n", "C", "pll", "dflt"},
        {"[C]\r\npll=,7\r\n", "C", "pll", "7"},
        {"[C]\r\npll=   \r\n", "C", "pll", "dflt"},
        {"[C]\r\npll=\"\"\r\n", "C", "pll", "dflt"},  // only quotes: empty
        {"[C]\r\npll=a[1]\r\nx=2\r\n", "C", "pll", "a"},
        {"[C]\r\npll=a[1]\r\nx=2\r\n", "C", "x", "dflt"},  // cut off by the "["
        {"[C]\r\nk=1\r\nk=2\r\n", "C", "k", "1"},
        {"[C]\r\nk=1\r\n[C]\r\nk=2\r\n", "C", "k", "1"},
        {"[C]\r\n;k=1\r\n#k=2\r\nk=3\r\n", "C", "k", "3"},
        {"[C]\r\n  , k=4\r\n", "C", "k", "4"},
        {"[C]\r\n\tk=\t 5 \r\n", "C", "k", "5 "},  // trailing blanks stay
        {"[C]\r\nxk=1\r\nk=6\r\n", "C", "k", "6"},
        {"[C]k=1\r\nk=7\r\n", "C", "k", "7"},  // the header line's rest is not searched
        {"[C] ; comment\r\nk=8\r\n", "C", "k", "8"},
        {"  = [C]\r\nk=9\r\n", "C", "k", "9"},
        {"k=0\r\n[C]\r\nk=1\r\n", "D", "k", "dflt"},  // no section above the first
        {"[A]\nk=1\n[B]\nk=2\n", "B", "k", "2"},
        {"[A]\rk=1\r[B]\rk=3", "B", "k", "3"},
        {"[A]\r\n\r\n\n\r\nk=4\r\n", "A", "k", "4"},
        {"[A]\r\nk=1\r\n[B]", "B", "k", "dflt"},  // header on a last line without a break
        {"[A]\r\nk=1\r\n;[B]\r\nk=2\r\n", "B", "k", "dflt"},
        {"[A]\r\nk=1\r\nx=a;[B]\r\nk=2\r\n", "A", "k", "1"},
        {"[card1 & VGA]\r\n640,480,8=2,-1,0,0\r\n", "CARD1 & vga", "640,480,8", "2,-1,0,0"},
        {"[A]\r\nk=\xE9t\xE9\r\n", "A", "k", "\xE9t\xE9"},
    };
    for (const EntryCase& c : cases) {
        disk.SetFile(kPath, c.file);
        // Many cases share the path and the section name "C", so without this the text of the
        // previous case would answer from the cache.
        InvalidateSectionCache(lib);
        EXPECT_EQ(Get(c.section, c.key), c.expected) << "file: " << c.file << " key " << c.key;
    }
}

TEST_F(ProfileReader, MissingFilesGiveTheDefault) {
    EXPECT_EQ(Get("A", "k", "dflt", "C:\\NONE.INI"), "dflt");
    // A null default is treated as empty text.
    EXPECT_EQ(Get("A", "k", nullptr, "C:\\NONE.INI"), "");
    // This file exists and holds the key, but the slots refuse to open the unidentified card's
    // file, so it reads like a missing one.
    disk.SetFile("C:\\TAVK\\TIMING\\CARDFFFF.INI", "[A]\r\nk=1\r\n");
    EXPECT_EQ(Get("A", "k", "dflt", "C:\\TAVK\\TIMING\\CARDFFFF.INI"), "dflt");
}

// The size counts the closing NUL, while the returned length does not.
struct SizeCase {
    const char* key;
    std::uint16_t size;
    const char* expected;
};

TEST_F(ProfileReader, ValueMustFitWhole) {
    disk.SetFile(kPath, "[A]\r\nk=abcdef\r\nq=\"abcdef\"\r\n");
    // "abcdef" needs 7 bytes with its NUL: size 7 succeeds, and size 6 gives the default instead
    // of a shortened value. The default itself may be cut, as "dfl" in 4 bytes shows. The quoted
    // value needs 8, since its closing quote is still unread when 7 bytes are full.
    const SizeCase cases[] = {
        {"k", 8, "abcdef"}, {"k", 7, "abcdef"}, {"k", 6, "dflt"},
        {"k", 4, "dfl"},    {"q", 8, "abcdef"}, {"q", 7, "dflt"},  // the closing quote still waits
    };
    for (const SizeCase& c : cases) {
        char buffer[16];
        std::memset(buffer, 0xCC, sizeof buffer);
        const std::uint16_t n = ProfileGetString(lib, "A", c.key, "dflt", buffer, c.size, kPath);
        EXPECT_STREQ(buffer, c.expected) << c.key << " size " << c.size;
        EXPECT_EQ(n, std::strlen(c.expected)) << c.key << " size " << c.size;
        // Bytes past the given size must keep their fill pattern, which reveals a write beyond the
        // limit.
        for (std::size_t i = c.size; i < sizeof buffer; ++i)
            ASSERT_EQ(static_cast<unsigned char>(buffer[i]), 0xCC) << c.key << " size " << c.size;
    }
}

TEST_F(ProfileReader, ListsASectionsLines) {
    disk.SetFile(kPath, "[S]\r\nA=1\r\n; x\r\nB=2\r\n\r\nC=3\r\n  ; y\r\n#z\r\n[T]\r\nD=4\r\n");
    char buffer[64];
    std::memset(buffer, 0xCC, sizeof buffer);
    const std::uint16_t n = ProfileGetString(lib, "S", nullptr, "dflt", buffer, 64, kPath);
    // The count leaves out the NULs between lines: 3 + 3 + 3 + 5 = 14. Blank lines and lines
    // starting with ";" or "#" are dropped, but a ";" behind leading blanks is listed as an
    // ordinary line.
    EXPECT_EQ(n, 14);
    EXPECT_EQ(std::string(buffer, 17), std::string("A=1\0B=2\0C=3\0  ; y\0\0", 17));

    EXPECT_EQ(Get("NONE", nullptr), "dflt");
}

struct ListSizeCase {
    std::uint16_t size;
    std::uint16_t count;
    std::string bytes;  // up to the size
};

TEST_F(ProfileReader, ListingNeverPassesTheBuffer) {
    disk.SetFile(kPath, "[S]\r\nA=1\r\nB=2\r\nC=3\r\n");
    // Each line takes 3 characters and a NUL, and one more NUL ends the list: three lines need 3 *
    // 4 + 1 = 13 bytes, two need 9, one needs 5. A line that does not fit is left out whole, so
    // size 8 lists one line, and size 1 has room for the ending NUL alone.
    const ListSizeCase cases[] = {
        {13, 9, std::string("A=1\0B=2\0C=3\0\0", 13)},
        {12, 6, std::string("A=1\0B=2\0\0", 9)},  // C=3 and its NUL no longer fit
        {9, 6, std::string("A=1\0B=2\0\0", 9)},
        {8, 3, std::string("A=1\0\0", 5)},
        {1, 0, std::string("\0", 1)},
    };
    for (const ListSizeCase& c : cases) {
        char buffer[20];
        std::memset(buffer, 0xCC, sizeof buffer);
        EXPECT_EQ(ProfileGetString(lib, "S", nullptr, "dflt", buffer, c.size, kPath), c.count)
            << "size " << c.size;
        EXPECT_EQ(std::string(buffer, c.bytes.size()), c.bytes) << "size " << c.size;
        for (std::size_t i = c.size; i < sizeof buffer; ++i)
            ASSERT_EQ(static_cast<unsigned char>(buffer[i]), 0xCC) << "size " << c.size;
    }
}

TEST_F(ProfileReader, ListingStepsOverControlCodes) {
    disk.SetFile(kPath, "[S]\r\nA=1\x01x\r\n\x02\r\nB=2\r\n");
    char buffer[64];
    const std::uint16_t n = ProfileGetString(lib, "S", nullptr, "", buffer, 64, kPath);
    EXPECT_GT(n, 0);
    // A control code inside a line is kept as text and does not end the line.
    EXPECT_STREQ(buffer, "A=1\x01x");
}

TEST_F(ProfileReader, SecondKeyOfASectionIsReadFromTheCache) {
    disk.SetFile(kPath, "[SVGA]\r\nk=1\r\nj=2\r\n[VGA]\r\nk=3\r\n");
    disk.SetFile("C:\\OTHER.INI", "[X]\r\nk=9\r\n");
    EXPECT_EQ(Get("SVGA", "k"), "1");
    // Section and path are compared without regard to case, so these two reads are served from the
    // cache and the open count stays at 1.
    EXPECT_EQ(Get("svga", "j"), "2");
    EXPECT_EQ(Get("SVGA", "k", "d", "c:\\tavk\\timing\\card021a.ini"), "1");
    EXPECT_EQ(disk.OpenCount(kPath), 1);

    // "VGA" is the tail of the cached "SVGA" and must not match it. Loading it replaces the one
    // cached section, at the cost of a second open.
    EXPECT_EQ(Get("VGA", "k"), "3");
    EXPECT_EQ(disk.OpenCount(kPath), 2);

    EXPECT_EQ(Get("VGA", "k", "d", "C:\\MISSING.INI"), "d");
    EXPECT_EQ(Get("VGA", "k"), "3") << "a missing file leaves the cache alone";
    EXPECT_EQ(disk.OpenCount(kPath), 2);

    // The write goes to a different file and still drops the cached section, so the next read of
    // the unchanged file opens it a third time.
    ASSERT_EQ(ProfilePutString(lib, "X", "k", "8", "C:\\OTHER.INI"), 1);
    EXPECT_EQ(Get("VGA", "k"), "3");
    EXPECT_EQ(disk.OpenCount(kPath), 3) << "any write makes the next read open the file";
    EXPECT_EQ(disk.OpenHandles(), 0);
}

TEST_F(ProfileReader, CacheNeverAnswersForAnotherName) {
    // Names that differ by a quote, or by what follows a line break, must stay distinct: comparing
    // them after stripping quotes or cutting at the break would return the value of the section
    // read before.
    disk.SetFile(kPath,
                 "[a\"b]\r\nk=quoted\r\n[ab]\r\nk=plain\r\n[x\r\ny]\r\nk=1\r\n[x]\r\nk=2\r\n");
    EXPECT_EQ(Get("a\"b", "k"), "quoted");
    EXPECT_EQ(Get("ab", "k"), "plain");
    EXPECT_EQ(Get("x\r\ny", "k"), "1");
    EXPECT_EQ(Get("x", "k"), "2");
    // A 130-character section name is not found although the file contains it; the lookup gives
    // the default.
    const std::string long_name(130, 's');
    disk.SetFile("C:\\L.INI", "[" + long_name + "]\r\nk=1\r\n");
    EXPECT_EQ(Get(long_name.c_str(), "k", "dflt", "C:\\L.INI"), "dflt");
}

// The buffer holds the text of an earlier read; a failed read must not hand it out as the value.
// A file of filler sections, padded so that the target header starts at the given offset.
std::string FileWithHeaderAt(std::size_t offset, const std::string& target) {
    std::string file;
    // One filler section adds under 150 bytes, so stopping within 400 bytes of the target cannot
    // overshoot it and leaves a positive length for the padding line.
    for (int i = 0; file.size() + 400 < offset; ++i) {
        file += "[F" + std::to_string(i) + "]\r\n";
        for (int k = 0; k < 8; ++k) file += "key" + std::to_string(k) + "=some value\r\n";
    }
    file += ";";
    // The ";" is already counted in the size, and the 2 stands for the line break added next, so
    // the target begins exactly at the offset.
    file += std::string(offset - file.size() - 2, 'p');
    file += "\r\n" + target;
    return file;
}

// A read that fails anywhere, even after the header was found and part of the section read,
// gives the default and drops the cache: never a value cut short, never the buffer's old text.
TEST_F(ProfileReader, FailedReadOrCloseGivesTheDefaultAndDropsTheCache) {
    struct Case {
        const char* name;
        FaultKind kind;
        int call;
        vidsyn_test::FaultForm form;
    };
    const Case cases[] = {
        {"close fails", FaultKind::kClose, 1, vidsyn_test::FaultForm::kError},
        {"second read fails", FaultKind::kRead, 2, vidsyn_test::FaultForm::kError},
        {"second read comes up short", FaultKind::kRead, 2, vidsyn_test::FaultForm::kShort},
    };
    // The header lies in the first block; the value of 100 characters runs into the second,
    // and more of the file follows it.
    const std::string value(100, 'v');
    disk.SetFile(kPath, FileWithHeaderAt(7100, "[A]\r\nk=" + value + "\r\n[B]\r\n;" +
                                                   std::string(8000, 'p') + "\r\n"));
    for (const Case& c : cases) {
        InvalidateSectionCache(lib);
        char buffer[128];
        std::memcpy(buffer, "-25175", 7);
        faults.Arm(c.kind, c.call, false, c.form);
        EXPECT_EQ(ProfileGetString(lib, "A", "k", "dflt", buffer, sizeof buffer, kPath), 4)
            << c.name;
        EXPECT_TRUE(faults.FaultHit()) << c.name;
        EXPECT_STREQ(buffer, "dflt") << c.name;
        faults.Disarm();
        EXPECT_EQ(Get("A", "k"), value) << c.name << ": the next read reads the file again";
    }
}

TEST_F(ProfileReader, HeadersInLaterBlocksAreFoundAtTheirFileOffset) {
    // Around the block edges (the first block covers 7167 bytes; from 7150 the header lies
    // in the first block and its section runs on into the next) and beyond 32767.
    for (std::size_t offset : {7150u, 7153u, 7155u, 7160u, 7163u, 7164u, 7165u, 7166u, 7167u, 7168u,
                               14330u, 32767u, 32768u, 40000u, 70000u}) {
        const std::string file = FileWithHeaderAt(offset, "[Target]\r\nk=42\r\n[After]\r\n");
        ASSERT_EQ(file.find("[Target]"), offset);
        disk.SetFile(kPath, file);
        InvalidateSectionCache(lib);
        EXPECT_EQ(Get("Target", "k"), "42") << offset;

        const std::int16_t slot = FileOpen(lib, kPath, FileMode::kRead);
        std::int32_t header = -1;
        std::int32_t end = -1;
        char buffer[kSectionBufferSize];
        // The name is given without brackets and in another case. The 8 bytes of section text are
        // the break after the header, "k=42" and its break; with the 8 of "[Target]" the next
        // header lies 16 bytes on.
        EXPECT_EQ(LoadSection(lib, slot, "target", buffer, kSectionBufferSize - 1, &header, &end),
                  8);
        EXPECT_EQ(header, static_cast<std::int32_t>(offset));
        EXPECT_EQ(end, static_cast<std::int32_t>(offset + 16));
        EXPECT_EQ(FileClose(lib, slot), 0);
    }
}

// The value line alone exceeds one 7167-byte block, so the search must carry on through blocks
// without any line start to reach [B].
TEST_F(ProfileReader, LineLongerThanABlockIsStillPassed) {
    const std::string file = "[A]\r\nv=" + std::string(9000, 'x') + "\r\n[B]\r\nk=1\r\n";
    disk.SetFile(kPath, file);
    EXPECT_EQ(Get("B", "k"), "1");
    EXPECT_EQ(Get("A", "v"), "dflt") << "a value longer than the buffer";
}

TEST_F(ProfileReader, SectionLongerThanTheBufferIsCut) {
    std::string body;
    for (int i = 0; body.size() < 9000; ++i)
        body += std::string("k") + std::to_string(i) + "=1\r\n";
    // No line break follows "[Big]", so the section's text starts at offset 5, right after the
    // bracket.
    disk.SetFile(kPath, "[Big]" + body + "[Next]\r\n");
    const std::int16_t slot = FileOpen(lib, kPath, FileMode::kRead);
    char buffer[kSectionBufferSize + 1];
    // The two marker bytes lie outside the capacity passed to the load; the first of them is
    // checked afterwards.
    buffer[kSectionBufferSize - 1] = '\xCC';
    buffer[kSectionBufferSize] = '\xCC';
    std::int32_t header = -1;
    std::int32_t end = -1;
    const std::uint16_t n =
        LoadSection(lib, slot, "Big", buffer, kSectionBufferSize - 1, &header, &end);
    // The capacity is one less than the buffer size, and two NULs must follow the text, which
    // leaves the buffer size minus 3.
    EXPECT_EQ(n, kSectionBufferSize - 3) << "at most 7165 bytes of text are seen";
    EXPECT_EQ(buffer[n], '\0');
    EXPECT_EQ(buffer[n + 1], '\0');
    EXPECT_EQ(static_cast<unsigned char>(buffer[kSectionBufferSize - 1]), 0xCC);
    EXPECT_EQ(header, 0);
    // The end is 5 + 7165 = 7170, where reading stopped, although the [Next] header lies beyond
    // offset 9000.
    EXPECT_EQ(end, 5 + n) << "the cut point";
    EXPECT_EQ(FileClose(lib, slot), 0);
}

TEST_F(ProfileReader, LoadSectionPositions) {
    disk.SetFile(kPath, "x=1\r\n[A]\r\nk=1\r\n[B]\r\nj=2");
    const std::int16_t slot = FileOpen(lib, kPath, FileMode::kRead);
    char buffer[64];
    std::int32_t header = -1;
    std::int32_t end = -1;
    // "x=1" and its break take 5 bytes, so [A] starts at 5. Its 3-byte header and 7 bytes of text
    // put the end at 15, where [B] begins.
    EXPECT_EQ(LoadSection(lib, slot, "A", buffer, 64, &header, &end), 7);
    EXPECT_EQ(header, 5);
    EXPECT_EQ(end, 15);
    // The slot keeps one position across calls, so it goes back to the start before the next
    // search.
    ASSERT_EQ(FileSeek(lib, slot, 0, 0), 0);
    EXPECT_EQ(LoadSection(lib, slot, "B", buffer, 64, &header, &end), 5);
    EXPECT_STREQ(buffer, "\r\nj=2");
    EXPECT_EQ(header, 15);
    EXPECT_EQ(end, 0) << "runs to the end of the file";
    ASSERT_EQ(FileSeek(lib, slot, 0, 0), 0);
    EXPECT_EQ(LoadSection(lib, slot, "C", buffer, 64, &header, &end), 0);
    // A header position of 0 alone does not mean "not found", as a section at the start of the
    // file reports 0 too; here the returned length is also 0 and the buffer is empty.
    EXPECT_EQ(header, 0);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(FileClose(lib, slot), 0);
}

TEST_F(ProfileReader, HeaderSearchByBracketsAgreesWithTheLineWalk) {
    // Blocks containing NULs are built with an explicit length, because a plain literal would end
    // at the first NUL.
    const std::string blocks[] = {
        "[A]",
        "x\r\n[A]",
        "x [A]",
        " \t=\t[a]x",
        "==[A]",
        "= =[A]",
        ";[A]\r\n[A]",
        "#x\n @ [A]",
        std::string("x\0[A]", 6),
        std::string("x\0\0[A]", 7),
        std::string("x\0\r\n[A]", 8),
        "[A",
        "[[A]",
        "[B]\r\n[A]",
        "k=[A]\r\n*[A]",
        std::string("[A]\0", 4),
    };
    for (const std::string& block : blocks) {
        const auto length = static_cast<std::uint16_t>(block.size());
        const char* walk = FindEntryInBlock("[A]", block.data(), length);
        const char* jump = FindHeaderInBlock("[A]", block.data(), length);
        // Both searches must return the same offset, with -1 standing for no match, so agreeing
        // that there is no header passes as well.
        EXPECT_EQ(jump ? jump - block.data() : -1, walk ? walk - block.data() : -1) << block;
    }
    // The text is 6 bytes long, but a length of 5 leaves the "]" outside.
    const char* found = FindHeaderInBlock("[A]", "x\r\n[a]", 5);
    EXPECT_EQ(found, nullptr) << "the header must lie within the block";
}

TEST_F(ProfileReader, FindEntryAndGetEntryValue) {
    const char text[] = "a=1\r\n;b=2\r\n  b=3\0c=4\0\0d=5";
    // The commented ";b=2" is passed over, and the indented entry matches in either case. The
    // result points just behind the "=".
    EXPECT_STREQ(FindEntry("B=", text), "3");
    EXPECT_STREQ(FindEntry("c=", text), "4") << "a single NUL separates lines";
    EXPECT_EQ(FindEntry("d=", text), nullptr) << "two NULs end the text";
    EXPECT_EQ(FindEntry("a", text), nullptr) << "a pattern must end in = or ]";
    char buffer[8];
    // Here the name is passed without "=", unlike the pattern for FindEntry.
    EXPECT_EQ(GetEntryValue("b", text, buffer, 8), 1);
    EXPECT_STREQ(buffer, "3");
    std::memset(buffer, 0xCC, sizeof buffer);
    // A missing entry returns 0 and leaves the buffer untouched, with no default filled in, so the
    // caller must check the result before using the text.
    EXPECT_EQ(GetEntryValue("zz", text, buffer, 8), 0);
    EXPECT_EQ(static_cast<unsigned char>(buffer[0]), 0xCC);
}

}  // namespace
}  // namespace vidsyn::profile
