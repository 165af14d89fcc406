// The profile writer: byte-exact files after each kind of edit, the room limits of the
// 7168-byte buffer, and a safe replacement of the file under injected faults.
#include "vidsyn/profile/profile_writer.h"

#include <gtest/gtest.h>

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

TEST_F(ProfileWriter, FullDiskOnAppendIsReported) {
    disk.SetFile(kPath, "[A]\r\nx=1\r\n");
    disk.SetWriteBudget(5);
    EXPECT_EQ(ProfilePutString(lib, "S", "k", "v", kPath), 0);
}

// --- Faults: every call of one kind fails in turn until a run sees no fault.

struct FaultScenario {
    const char* name;
    const char* section;
    const char* key;
    const char* value;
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

class ProfileWriterFaults : public ProfileWriter,
                            public ::testing::WithParamInterface<FaultKind> {};

TEST_P(ProfileWriterFaults, FileIsWholeAfterEveryFailedStep) {
    const FaultScenario scenarios[] = {
        {"replace", "card1 & M2", "645,480,8", "9,9,9,9"},
        {"add key", "card1 & M3", "1024,768,8", "1,2,3,4"},
        {"last section", "card1 & M5", "640,480,8", "-1,-1,0,0"},
    };
    const FaultKind kind = GetParam();
    for (const FaultScenario& s : scenarios) {
        // The file a clean run writes.
        disk.RemoveAll();
        disk.SetFile(kPath, LargeProfile());
        ASSERT_EQ(ProfilePutString(lib, s.section, s.key, s.value, kPath), 1);
        const std::string expected = disk.File(kPath);

        for (bool persistent : {false, true}) {
            // A file that no open reaches at all but that can still be created is no state a
            // disk is found in: opens fail once only.
            if (persistent && kind == FaultKind::kOpen) continue;
            for (int call = 1;; ++call) {
                ASSERT_LT(call, 200) << "the writer never stops calling";
                disk.RemoveAll();
                disk.SetFile(kPath, LargeProfile());
                faults.Arm(kind, call, persistent);
                const int result = ProfilePutString(lib, s.section, s.key, s.value, kPath);
                const bool hit = faults.FaultHit();
                faults.Disarm();
                const std::string where = std::string(s.name) + " call " + std::to_string(call) +
                                          (persistent ? " persistent" : "");
                if (!hit) {
                    EXPECT_EQ(result, 1) << where;
                    EXPECT_EQ(disk.File(kPath), expected) << where;
                    break;
                }
                if (persistent && kind == FaultKind::kRename && !disk.HasFile(kPath)) {
                    // Neither the new file nor the old one could be renamed into place: the
                    // old bytes wait whole under the backup name.
                    EXPECT_EQ(result, 0) << where;
                    EXPECT_EQ(disk.File(kBackup), LargeProfile()) << where;
                    // The next write puts the old file back first, then edits it.
                    EXPECT_EQ(ProfilePutString(lib, s.section, s.key, s.value, kPath), 1);
                    EXPECT_EQ(disk.File(kPath), expected) << where;
                    EXPECT_EQ(disk.Files().size(), 1u) << where;
                    continue;
                }
                EXPECT_EQ(disk.File(kPath), result == 1 ? expected : LargeProfile()) << where;
                EXPECT_FALSE(disk.HasFile(kTemporary)) << where;
                // Only the clean-up of a completed swap may leave the backup behind.
                if (!(result == 1 && kind == FaultKind::kRemove)) {
                    EXPECT_FALSE(disk.HasFile(kBackup)) << where;
                }
                EXPECT_EQ(disk.OpenHandles(), 0) << where;
                EXPECT_TRUE(lib.profile.files.slot[0].free && lib.profile.files.slot[1].free)
                    << where;
            }
        }
    }
}

std::string FaultName(const ::testing::TestParamInfo<FaultKind>& info) {
    static const char* const names[] = {"None",  "Create", "Open",  "Write",
                                        "Close", "Remove", "Rename"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProfileWriterFaults,
                         ::testing::Values(FaultKind::kCreate, FaultKind::kOpen, FaultKind::kWrite,
                                           FaultKind::kClose, FaultKind::kRemove,
                                           FaultKind::kRename),
                         FaultName);

// A new section is appended in place: a failed write or close is reported, the old bytes
// stay, and what was added is a beginning of the new section.
TEST_F(ProfileWriter, FailedAppendOfANewSectionIsReported) {
    const std::string before = "[A]\r\nx=1\r\n";
    const std::string after = before + "\r\n[S]\r\nk=v";
    for (FaultKind kind : {FaultKind::kWrite, FaultKind::kClose}) {
        for (int call = 1;; ++call) {
            ASSERT_LT(call, 20);
            disk.SetFile(kPath, before);
            faults.Arm(kind, call);
            const int result = ProfilePutString(lib, "S", "k", "v", kPath);
            const bool hit = faults.FaultHit();
            faults.Disarm();
            const std::string now = disk.File(kPath);
            if (!hit) {
                EXPECT_EQ(result, 1);
                EXPECT_EQ(now, after);
                break;
            }
            EXPECT_TRUE(result == 0 || now == after) << "call " << call;
            EXPECT_EQ(now.compare(0, before.size(), before), 0) << "call " << call;
            EXPECT_EQ(after.compare(0, now.size(), now), 0) << "call " << call;
            EXPECT_EQ(disk.OpenHandles(), 0);
        }
    }
}

}  // namespace
}  // namespace vidsyn::profile
