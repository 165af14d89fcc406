// The profile writer: byte-exact files after each kind of edit, the room limits of the
// 7168-byte buffer, and a safe replacement of the file under injected faults.
#include "vidsyn/profile/profile_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/profile/profile_fixture.h"
#include "vidsyn/profile/profile_reader.h"

namespace vidsyn::profile {
namespace {

using vidsyn_test::FaultKind;

constexpr const char* kPath = "C:\\TAVK\\TIMING\\ADJUST.INI";
constexpr const char* kTemporary = "C:\\TAVK\\TIMING\\ADJUST.TMP";
constexpr const char* kBackup = "C:\\TAVK\\TIMING\\ADJUST.$$$";

class ProfileWriter : public ::testing::Test, protected vidsyn_test::ProfileFixture {
  protected:
    std::string Get(const char* section, const char* key) {
        char buffer[64];
        ProfileGetString(lib, section, key, "dflt", buffer, sizeof buffer, kPath);
        return buffer;
    }
};

std::string LargeProfile() {
    std::string file = "; adjustments\r\n";
    for (int s = 0; s < 6; ++s) {
        file += "\r\n[card1 & M" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < 12; ++k)
            file += std::to_string(640 + k) + ",480,8=" + std::to_string(s) + ",1,0,0\r\n";
    }
    return file;  // about 1.6 kB: several 256-byte blocks before and after a section
}

struct EditCase {
    const char* name;
    const char* before;  // null: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

TEST_F(ProfileWriter, FilesAfterEachKindOfEdit) {
    const EditCase cases[] = {
        {"new file", nullptr, "card1 & VGA", "640,480,8", "2,-1,0,0",
         "\r\n[card1 & VGA]\r\n640,480,8=2,-1,0,0"},
        {"second key", "\r\n[card1 & VGA]\r\n640,480,8=2,-1,0,0", "card1 & VGA", "800,600,8",
         "1,1,1,1", "\r\n[card1 & VGA]\r\n640,480,8=2,-1,0,0\r\n800,600,8=1,1,1,1\r\n"},
        {"new section at the end", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n", "C", "k", "v",
         "[A]\r\nx=1\r\n[B]\r\ny=2\r\n\r\n[C]\r\nk=v"},
        {"comment belongs to the old value", "[S]\r\n640,480,8=1,1,1,1 ; old\r\n", "S", "640,480,8",
         "5,5,5,5", "[S]\r\n640,480,8=5,5,5,5\r\n"},
        {"only the whole key", "[S]\r\nX640,480,8=9\r\n640,480,8=1\r\n", "S", "640,480,8", "7",
         "[S]\r\nX640,480,8=9\r\n640,480,8=7\r\n"},
        {"header in the caller's case", "[card1 & VGA]\r\nk=1\r\n", "CARD1 & VGA", "K", "2",
         "[CARD1 & VGA]\r\nk=2\r\n"},
        {"bytes around the section kept",
         "; top\r\n\r\n[A]\r\na=1\r\n\r\n[S] ; note\r\n;c\r\nk=1\r\n\r\n\r\n[B]\r\n; end\r\n", "S",
         "k", "22",
         "; top\r\n\r\n[A]\r\na=1\r\n\r\n[S] ; note\r\n;c\r\nk=22\r\n\r\n\r\n[B]\r\n; end\r\n"},
        {"empty last section counts as missing", "[A]\r\nx=1\r\n[S]", "S", "k", "1",
         "[A]\r\nx=1\r\n[S]\r\n[S]\r\nk=1"},
        {"longer value at the file's end", "[S]\r\nk=1", "S", "k", "12345", "[S]\r\nk=12345"},
        {"shorter value", "[S]\r\nk=12345\r\nj=2\r\n", "S", "k", "", "[S]\r\nk=\r\nj=2\r\n"},
        {"blanks after = stay", "[S]\r\n  k=  old\r\n", "S", "k", "new", "[S]\r\n  k=  new\r\n"},
        {"quotes written as given", "[S]\r\nk=1\r\n", "S", "k", "'a b'", "[S]\r\nk='a b'\r\n"},
        {"no CR LF after two line breaks", "[S]\r\nk=1\r\n[T]\r\n", "S", "j", "2",
         "[S]\r\nk=1\r\nj=2\r\n[T]\r\n"},
        {"CR LF after a lone LF", "[S]\nk=1\n[T]\n", "S", "j", "2", "[S]\nk=1\n\r\nj=2\r\n[T]\n"},
        {"comment line is not the key", "[S]\r\n;k=1\r\n", "S", "k", "2", "[S]\r\n;k=1\r\nk=2\r\n"},
        {"header line's rest is not searched", "[S]k=1\r\n", "S", "k", "2", "[S]k=1\r\nk=2\r\n"},
    };
    for (const EditCase& c : cases) {
        disk.RemoveAll();
        if (c.before) disk.SetFile(kPath, c.before);
        EXPECT_EQ(ProfilePutString(lib, c.section, c.key, c.value, kPath), 1) << c.name;
        EXPECT_EQ(disk.File(kPath), c.after) << c.name;
        EXPECT_EQ(disk.Files().size(), 1u) << c.name << ": a temporary file was left";
        EXPECT_EQ(disk.OpenHandles(), 0) << c.name;
    }
}

TEST_F(ProfileWriter, ReaderSeesWhatWasWritten) {
    ASSERT_EQ(ProfilePutString(lib, "card1 & VGA", "640,480,8", "2,-1,0,0", kPath), 1);
    ASSERT_EQ(ProfilePutString(lib, "card1 & VGA", "800,600,8", "1", kPath), 1);
    ASSERT_EQ(ProfilePutString(lib, "other", "640,480,8", "3", kPath), 1);
    ASSERT_EQ(ProfilePutString(lib, "card1 & VGA", "640,480,8", "4,4", kPath), 1);
    EXPECT_EQ(Get("card1 & vga", "640,480,8"), "4,4");
    EXPECT_EQ(Get("card1 & vga", "800,600,8"), "1");
    EXPECT_EQ(Get("OTHER", "640,480,8"), "3");

    disk.SetFile(kPath, "[A]\r\nx=1\r\n[S]");
    ASSERT_EQ(ProfilePutString(lib, "S", "k", "1", kPath), 1);
    EXPECT_EQ(Get("S", "k"), "dflt") << "the reader finds the first, empty [S]";
}

TEST_F(ProfileWriter, RefusesWhatCannotBeWritten) {
    EXPECT_EQ(ProfilePutString(lib, "S", "k", "v", "C:\\TAVK\\TIMING\\CARDFFFF.INI"), 0);
    EXPECT_EQ(ProfilePutString(lib, nullptr, "k", "v", kPath), 0);
    EXPECT_EQ(ProfilePutString(lib, "S", nullptr, "v", kPath), 0);
    EXPECT_EQ(ProfilePutString(lib, "S", "k", nullptr, kPath), 0);
    EXPECT_EQ(ProfilePutString(lib, "S", "k", "v", nullptr), 0);
    EXPECT_TRUE(disk.Files().empty());
}

// A file whose section S has a text of exactly `length` bytes, without a final line break.
std::string SectionOfLength(std::size_t length) {
    return "[S]\r\nf=" + std::string(length - 4, 'x') + "[T]\r\nt=1\r\n";
}

struct RoomCase {
    const char* name;
    std::size_t text_length;
    std::size_t value_length;
    bool fits;
};

TEST_F(ProfileWriter, NeverWritesPastTheSectionBuffer) {
    // The new entry "k=" value CR LF after a leading CR LF, and the NUL: text + value + 6.
    const RoomCase cases[] = {
        {"append, one byte spare", 7000, 160, true},
        {"append, would need the whole buffer", 7000, 161, false},
        {"append, would pass the buffer", 7000, 162, false},
    };
    for (const RoomCase& c : cases) {
        disk.RemoveAll();
        const std::string before = SectionOfLength(c.text_length);
        disk.SetFile(kPath, before);
        std::memset(lib.profile.reader.cached_file, 0xCC, 4);  // just past the section buffer
        const std::string value(c.value_length, 'v');
        EXPECT_EQ(ProfilePutString(lib, "S", "k", value.c_str(), kPath), c.fits ? 1 : 0) << c.name;
        EXPECT_EQ(static_cast<unsigned char>(lib.profile.reader.cached_file[0]), 0xCC) << c.name;
        if (!c.fits) {
            EXPECT_EQ(disk.File(kPath), before) << c.name;
        }
    }

    // Replacing "f=xx..x" with a longer value: the text and its NUL may fill the buffer.
    for (const auto& [grow, fits] : {std::pair{167, true}, std::pair{168, false}}) {
        const std::string before = SectionOfLength(7000);
        disk.SetFile(kPath, before);
        const std::string value(6996 + grow, 'w');
        EXPECT_EQ(ProfilePutString(lib, "S", "f", value.c_str(), kPath), fits ? 1 : 0) << grow;
        EXPECT_EQ(static_cast<unsigned char>(lib.profile.reader.cached_file[0]), 0xCC) << grow;
        if (!fits) {
            EXPECT_EQ(disk.File(kPath), before);
        }
    }
}

TEST_F(ProfileWriter, NewSectionThatDoesNotFitIsRefused) {
    disk.SetFile(kPath, "[A]\r\nx=1\r\n");
    std::memset(lib.profile.reader.cached_file, 0xCC, 4);
    const std::string value(kSectionBufferSize, 'v');
    EXPECT_EQ(ProfilePutString(lib, "S", "k", value.c_str(), kPath), 0);
    EXPECT_EQ(disk.File(kPath), "[A]\r\nx=1\r\n");
    EXPECT_EQ(static_cast<unsigned char>(lib.profile.reader.cached_file[0]), 0xCC);
}

TEST_F(ProfileWriter, SectionLongerThanTheBufferKeepsItsUnloadedPart) {
    std::string body;
    for (int i = 0; body.size() < 9000; ++i) body += "\r\nk" + std::to_string(i) + "=1";
    const std::string before = "[A]\r\na=1\r\n[Big]" + body + "\r\n[Z]\r\nz=1\r\n";
    disk.SetFile(kPath, before);
    ASSERT_EQ(ProfilePutString(lib, "Big", "k0", "2", kPath), 1);
    std::string expected = before;
    expected.replace(expected.find("k0=1"), 4, "k0=2");
    EXPECT_EQ(disk.File(kPath), expected);
}

TEST_F(ProfileWriter, LineCutAtTheBufferEndIsNotEdited) {
    // The section's text is cut after 7166 bytes, inside the line of key "cut".
    const std::string before =
        "[Big]\r\nf=" + std::string(7150, 'x') + "\r\ncut=0123456789\r\n[Z]\r\n";
    disk.SetFile(kPath, before);
    EXPECT_EQ(ProfilePutString(lib, "Big", "cut", "1", kPath), 0);
    EXPECT_EQ(ProfilePutString(lib, "Big", "new", "1", kPath), 0) << "no room to add";
    EXPECT_EQ(disk.File(kPath), before);
    EXPECT_EQ(ProfilePutString(lib, "Big", "f", "short", kPath), 1);
    EXPECT_EQ(disk.File(kPath), "[Big]\r\nf=short\r\ncut=0123456789\r\n[Z]\r\n");
}

TEST_F(ProfileWriter, ClearsStaleTemporaryAndBackupFiles) {
    disk.SetFile(kPath, "[S]\r\nk=1\r\n");
    disk.SetFile(kBackup, "stale");
    disk.SetFile(kTemporary, "stale");
    ASSERT_EQ(ProfilePutString(lib, "S", "k", "2", kPath), 1);
    EXPECT_EQ(disk.File(kPath), "[S]\r\nk=2\r\n");
    EXPECT_EQ(disk.Files().size(), 1u);
}

TEST_F(ProfileWriter, RefusesATemporaryNameThatIsTheFileItself) {
    disk.SetFile("C:\\X\\ADJUST.TMP", "[S]\r\nk=1\r\n");
    EXPECT_EQ(ProfilePutString(lib, "S", "k", "2", "C:\\X\\ADJUST.TMP"), 0);
    EXPECT_EQ(disk.File("C:\\X\\ADJUST.TMP"), "[S]\r\nk=1\r\n");
}

// The temporary and backup names come from the file name's own extension, in its folder.
TEST_F(ProfileWriter, TemporaryNamesStayInTheFilesFolder) {
    const char* path = "C:\\WIN.95\\TAVK\\TIMING\\ADJUST.INI";
    disk.SetFile(path, "[S]\r\nk=1\r\n");
    disk.SetFile("C:\\WIN.TMP", "unrelated");
    disk.SetFile("C:\\WIN.$$$", "unrelated");
    ASSERT_EQ(ProfilePutString(lib, "S", "k", "2", path), 1);
    EXPECT_EQ(disk.File(path), "[S]\r\nk=2\r\n");
    EXPECT_EQ(disk.File("C:\\WIN.TMP"), "unrelated");
    EXPECT_EQ(disk.File("C:\\WIN.$$$"), "unrelated");
    // Host paths name folders with "/"; a name without an extension gets one added.
    disk.SetFile("w/a.TMP", "unrelated");
    EXPECT_EQ(ProfilePutString(lib, "S", "k", "2", "w/a.b/ADJUST.INI"), 1);
    EXPECT_EQ(ProfilePutString(lib, "S", "k", "2", "w/a.b/ADJUST"), 1);
    EXPECT_EQ(disk.File("w/a.TMP"), "unrelated");
    EXPECT_EQ(disk.Files().size(), 6u);
}

TEST_F(ProfileWriter, ReadOnlyFileIsNotWritten) {
    const std::string before = "[S]\r\nk=1\r\n";
    for (const char* section : {"S", "NEW"}) {
        disk.RemoveAll();
        disk.SetFile(kPath, before);
        disk.SetReadOnly(kPath);
        EXPECT_EQ(ProfilePutString(lib, section, "k", "2", kPath), 0) << section;
        EXPECT_EQ(disk.File(kPath), before) << section;
        EXPECT_EQ(disk.Files().size(), 1u) << section;
        EXPECT_EQ(disk.Lopen(kPath, OF_WRITE), HFILE_ERROR) << section << ": still read-only";
    }
}

TEST_F(ProfileWriter, FullDiskOnAppendLeavesTheOldBytes) {
    const std::string before = LargeProfile();
    for (long budget : {0L, 5L, 1000L, static_cast<long>(before.size()) + 5}) {
        disk.RemoveAll();
        disk.SetFile(kPath, before);
        disk.SetWriteBudget(budget);
        EXPECT_EQ(ProfilePutString(lib, "card1 & NEW", "640,480,8", "0,0,-10,0", kPath), 0)
            << budget;
        disk.SetWriteBudget(-1);
        EXPECT_EQ(disk.File(kPath), before) << budget;
        EXPECT_EQ(disk.Files().size(), 1u) << budget;
    }
}

// --- Faults: every call of every kind fails in turn, transient and persistent, as an error
// and as a short count, until a run sees no fault.

struct FaultScenario {
    const char* name;
    const char* section;
    const char* key;
    const char* value;
    bool file_exists;
};

TEST_F(ProfileWriter, EveryFileIsOldOrNewAfterEveryFault) {
    const FaultScenario scenarios[] = {
        {"edit", "card1 & M2", "645,480,8", "9,9,9,9", true},
        {"new key", "card1 & M3", "1024,768,8", "1,2,3,4", true},
        {"edit in the last section", "card1 & M5", "640,480,8", "-1,-1,0,0", true},
        {"new section", "card1 & NEW", "640,480,8", "0,0,-1,0", true},
        {"new file", "card1 & NEW", "640,480,8", "0,0,-1,0", false},
    };
    int total = 0;
    for (const FaultScenario& s : scenarios) {
        const std::string before = s.file_exists ? LargeProfile() : std::string();
        auto prepare = [&] {
            disk.RemoveAll();
            if (s.file_exists) disk.SetFile(kPath, before);
        };
        prepare();
        ASSERT_EQ(ProfilePutString(lib, s.section, s.key, s.value, kPath), 1) << s.name;
        const std::string expected = disk.File(kPath);

        vidsyn_test::FaultLoop loop;
        loop.prepare = prepare;
        loop.act = [&] { return ProfilePutString(lib, s.section, s.key, s.value, kPath); };
        loop.check = [&](const vidsyn_test::FaultPoint& point, bool hit, int result) {
            const std::string where = std::string(s.name) + ": " + point.Text();
            EXPECT_EQ(disk.OpenHandles(), 0) << where;
            EXPECT_TRUE(lib.profile.files.slot[0].free && lib.profile.files.slot[1].free) << where;
            EXPECT_FALSE(disk.HasFile(kTemporary)) << where;
            if (!hit) {
                EXPECT_EQ(result, 1) << where;
                EXPECT_EQ(disk.File(kPath), expected) << where;
                return;
            }
            EXPECT_TRUE(result == 0 || result == 1) << where;
            if (result == 1) {
                EXPECT_EQ(disk.File(kPath), expected) << where;
            } else if (s.file_exists) {
                EXPECT_EQ(disk.File(kPath), before) << where;
            } else {
                EXPECT_FALSE(disk.HasFile(kPath)) << where;
            }
            // Only the clean-up of a completed swap may leave the backup behind; when no
            // rename works at all, the old bytes are back under the file's name.
            if (!(result == 1 && point.kind == FaultKind::kRemove)) {
                EXPECT_FALSE(disk.HasFile(kBackup)) << where;
            }
        };
        const int points = vidsyn_test::RunFaultLoop(
            faults.plan(),
            {FaultKind::kCreate, FaultKind::kOpen, FaultKind::kRead, FaultKind::kWrite,
             FaultKind::kSeek, FaultKind::kClose, FaultKind::kRemove, FaultKind::kRename},
            loop);
        ASSERT_GT(points, 0) << s.name << ": the writer never stops calling";
        total += points;
    }
    RecordProperty("fault_points", total);
    std::printf("profile writer: %d fault points\n", total);
}

// When no rename works any more, the swap has already moved the old file aside: its bytes
// come back under the file's name, and neither a backup nor a temporary file is left. The
// next write then edits the old bytes. The second case is a fuzzer's finding: a file of two
// NULs, written through its lower-case name, then a new section that the reader does not see
// because two NULs end the text it searches.
TEST_F(ProfileWriter, FailedReplacementLeavesTheOldBytesUnderTheFilesName) {
    struct Case {
        const char* name;
        std::string before;
        const char* first_path;
        const char* first_section;  // the failing write's key and value are empty
        const char* section;        // the clean write that follows, of key "T" and value "k"
        std::string after;
        const char* read_back;
    };
    const Case cases[] = {
        {"edit", "[S]\r\nT=1\r\n", kPath, "S", "S", "[S]\r\nT=k\r\n", "k"},
        {"new section", "[A]\r\nx=1\r\n", kPath, "B", "B", "[A]\r\nx=1\r\n\r\n[B]\r\nT=k", "k"},
        {"two NULs, then a section after them", std::string(2, '\0'),
         "c:\\tavk\\timing\\adjust.ini", "", "1", std::string(2, '\0') + "\r\n[1]\r\nT=k", "dflt"},
    };
    for (const Case& c : cases) {
        disk.RemoveAll();
        disk.SetFile(kPath, c.before);
        faults.Arm(FaultKind::kRename, 1, /*persistent=*/true);  // the replacement
        EXPECT_EQ(ProfilePutString(lib, c.first_section, "", "", c.first_path), 0) << c.name;
        EXPECT_TRUE(faults.FaultHit()) << c.name;
        faults.Disarm();
        EXPECT_EQ(disk.File(kPath), c.before) << c.name;
        EXPECT_EQ(disk.Files().size(), 1u) << c.name << ": a temporary file was left";
        EXPECT_EQ(ProfilePutString(lib, c.section, "T", "k", kPath), 1) << c.name;
        EXPECT_EQ(disk.File(kPath), c.after) << c.name;
        EXPECT_EQ(Get(c.section, "T"), c.read_back) << c.name;
    }
}

// An earlier release stepped the old file aside as ".$$$" while the new one moved in; one
// stopped in between left only the backup. The next write puts it back before it edits it.
TEST_F(ProfileWriter, BackupLeftByAnEarlierReleaseIsRestoredByTheNextWrite) {
    const std::string before = LargeProfile();
    disk.SetFile(kBackup, before);
    const std::string value = "1,2,3,4";
    EXPECT_EQ(ProfilePutString(lib, "card1 & M3", "1024,768,8", value.c_str(), kPath), 1);
    EXPECT_EQ(Get("card1 & M3", "1024,768,8"), value);
    EXPECT_EQ(Get("card1 & M5", "651,480,8"), "5,1,0,0") << "the rest of the old file is there";
    EXPECT_EQ(disk.Files().size(), 1u);
}

// After every call that changes the disk, both what a reader would open and what a power
// loss would leave are the old file or the complete new one: never a missing file, an empty
// one or a part. A new file is missing or complete.
TEST_F(ProfileWriter, ReadersAndPowerLossSeeTheOldFileOrTheNewOneAtEveryStep) {
    struct Case {
        const char* name;
        const char* before;  // null: no file
        const char* section;
        const char* key;
    };
    const Case cases[] = {
        {"edit", "[S]\r\nk=1\r\n", "S", "k"},
        {"new key", "[S]\r\nk=1\r\n", "S", "new"},
        {"new section", "[S]\r\nk=1\r\n", "T", "k"},
        {"new file", nullptr, "S", "k"},
    };
    for (const Case& c : cases) {
        disk.RemoveAll();
        const std::string old_bytes = c.before ? c.before : "";
        if (c.before) disk.SetFile(kPath, old_bytes);
        // The new bytes, from a clean run.
        ASSERT_EQ(ProfilePutString(lib, c.section, c.key, "2", kPath), 1) << c.name;
        const std::string new_bytes = disk.File(kPath);
        disk.RemoveAll();
        if (c.before) disk.SetFile(kPath, old_bytes);
        int steps = 0;
        std::string wrong;
        auto acceptable = [&](const std::optional<std::string>& bytes) {
            if (!bytes) return !c.before;
            return (c.before && *bytes == old_bytes) || *bytes == new_bytes;
        };
        disk.SetAfterChange([&] {
            ++steps;
            const std::optional<std::string> seen =
                disk.HasFile(kPath) ? std::optional<std::string>(disk.File(kPath)) : std::nullopt;
            if (!acceptable(seen)) wrong += " reader at step " + std::to_string(steps);
            if (!acceptable(disk.DurableFile(kPath)))
                wrong += " power loss at step " + std::to_string(steps);
        });
        EXPECT_EQ(ProfilePutString(lib, c.section, c.key, "2", kPath), 1) << c.name;
        disk.SetAfterChange(nullptr);
        EXPECT_GT(steps, 2) << c.name;
        EXPECT_EQ(wrong, "") << c.name;
        EXPECT_EQ(disk.DurableFile(kPath), new_bytes) << c.name << ": the write is on the disk";
    }
}

// A file that exists but does not open at all is never created over.
TEST_F(ProfileWriter, UnreadableFileIsNeverEmptied) {
    const std::string before = LargeProfile();
    disk.SetFile(kPath, before);
    faults.Arm(FaultKind::kOpen, 1, /*persistent=*/true);
    EXPECT_EQ(ProfilePutString(lib, "card1 & NEW", "640,480,8", "0,0,-1,0", kPath), 0);
    faults.Disarm();
    EXPECT_EQ(disk.File(kPath), before);
    EXPECT_EQ(disk.Files().size(), 1u);
}

}  // namespace
}  // namespace vidsyn::profile
