// The two file slots: their limits, the open modes, end-of-file and the unidentified card.
#include "vidsyn/profile/file_slots.h"

#include <gtest/gtest.h>

#include "tests/profile/profile_fixture.h"

namespace vidsyn::profile {
namespace {

using vidsyn_test::FaultKind;

// Checks opening, reading, writing, seeking and closing files through the numbered slots held in
// the library state. Calls go through the fault platform to an in-memory disk, so a test can make
// a chosen call fail and then inspect bytes, open counts and handles left behind. Three small
// files are set up before each test. An open returns slot 0 or 1, or -1 on failure, and the other
// calls take that number; a close gives the slot back.
class FileSlots : public ::testing::Test, protected vidsyn_test::ProfileFixture {
  protected:
    void SetUp() override {
        disk.SetFile("C:\\A.INI", "0123456789");
        disk.SetFile("C:\\B.INI", "b");
        disk.SetFile("C:\\C.INI", "c");
    }
};

// Slots are handed out lowest first. With 0 and 1 taken, the third open returns -1 without
// reaching the disk; once slot 0 is closed it is given out again while slot 1 stays open.
TEST_F(FileSlots, TwoFilesAtOnceAndAFreedSlotIsReused) {
    EXPECT_EQ(FileOpen(lib, "C:\\A.INI", FileMode::kRead), 0);
    EXPECT_EQ(FileOpen(lib, "C:\\B.INI", FileMode::kRead), 1);
    EXPECT_EQ(FileOpen(lib, "C:\\C.INI", FileMode::kRead), -1);
    EXPECT_EQ(disk.OpenCount("C:\\C.INI"), 0) << "no slot, no open";
    EXPECT_EQ(FileClose(lib, 0), 0);
    EXPECT_EQ(FileOpen(lib, "C:\\C.INI", FileMode::kRead), 0);
    EXPECT_EQ(FileClose(lib, 0), 0);
    EXPECT_EQ(FileClose(lib, 1), 0);
    EXPECT_EQ(disk.OpenHandles(), 0);
}

// A failed open must not use up a slot. The missing file is tried before each good open, and the
// good ones still get 0 and 1.
TEST_F(FileSlots, FailedOpenLeavesTheSlotsAsTheyWere) {
    EXPECT_EQ(FileOpen(lib, "C:\\MISSING.INI", FileMode::kRead), -1);
    EXPECT_EQ(FileOpen(lib, "C:\\A.INI", FileMode::kRead), 0);
    EXPECT_EQ(FileOpen(lib, "C:\\MISSING.INI", FileMode::kRead), -1);
    EXPECT_EQ(FileOpen(lib, "C:\\B.INI", FileMode::kRead), 1);
}

TEST_F(FileSlots, TheUnidentifiedCardsFileIsNeverOpened) {
    for (const char* path :
         {"C:\\TAVK\\TIMING\\CARDFFFF.INI", "cardffff.ini", "C:\\TIMING\\CardFffF.Ini"}) {
        // The file really exists here, so the refusal comes from its name and not from a missing
        // file. The three spellings show that directory and letter case do not matter.
        disk.SetFile(path, "[CARD]\r\n");
        for (FileMode mode : {FileMode::kRead, FileMode::kCreate, FileMode::kAppend})
            EXPECT_EQ(FileOpen(lib, path, mode), -1) << path;
    }
    // Create and append are refused before the disk is touched as well, otherwise they could empty
    // or extend the file.
    EXPECT_EQ(disk.TotalOpens(), 0);
    EXPECT_EQ(FileOpen(lib, "C:\\A.INI", FileMode::kRead), 0) << "no slot was taken";
}

TEST_F(FileSlots, AppendKeepsTheFileAndWritesAtItsEnd) {
    const std::int16_t slot = FileOpen(lib, "C:\\A.INI", FileMode::kAppend);
    ASSERT_EQ(slot, 0);
    // An append open is already positioned behind the last byte, so the end is reported before any
    // read.
    EXPECT_EQ(FileAtEnd(lib, slot), 1);
    EXPECT_EQ(FileWrite(lib, "xy", 1, 2, slot), 2);
    EXPECT_EQ(FileClose(lib, slot), 0);
    EXPECT_EQ(disk.File("C:\\A.INI"), "0123456789xy");

    // Appending to a missing file creates it at open: it exists, empty, although nothing was
    // written before the close.
    ASSERT_EQ(FileOpen(lib, "C:\\NEW.INI", FileMode::kAppend), 0);
    EXPECT_EQ(FileClose(lib, 0), 0);
    EXPECT_TRUE(disk.HasFile("C:\\NEW.INI"));
    EXPECT_EQ(disk.File("C:\\NEW.INI"), "");
}

// An append under every fault of the calls it makes: an existing file keeps its bytes, with
// at most the new ones after them, and is never created over, not even when no open of it
// works; a missing file is made, or stays missing. No temporary file is left.
TEST_F(FileSlots, AppendNeverEmptiesAFileUnderAnyFault) {
    for (const bool exists : {true, false}) {
        const char* path = exists ? "C:\\A.INI" : "C:\\NEW.INI";
        vidsyn_test::FaultLoop loop;
        // Each round changes the file, so the disk is rebuilt from nothing; otherwise leftovers of
        // one fault would be judged as the result of the next.
        loop.prepare = [&] {
            disk.RemoveAll();
            if (exists) disk.SetFile(path, "0123456789");
        };
        // The write's result is ignored on purpose of cleanup: the close must still run after a
        // failed write, or the handle check below would fail. The result is -1 for a failed open,
        // otherwise what the close returned.
        loop.act = [&] {
            const std::int16_t slot = FileOpen(lib, path, FileMode::kAppend);
            if (slot < 0) return -1;
            FileWrite(lib, "xy", 1, 2, slot);
            return static_cast<int>(FileClose(lib, slot));
        };
        loop.check = [&](const vidsyn_test::FaultPoint& point, bool hit, int result) {
            const std::string where = std::string(path) + ": " + point.Text();
            EXPECT_EQ(disk.OpenHandles(), 0) << where;
            EXPECT_FALSE(disk.HasFile("C:\\A.TMP") || disk.HasFile("C:\\NEW.TMP")) << where;
            const std::string old_bytes = exists ? "0123456789" : "";
            // When the armed fault was not reached, the append ran undisturbed and must succeed in
            // full: "0123456789" becomes "0123456789xy".
            if (!hit) {
                EXPECT_EQ(result, 0) << where;
                EXPECT_EQ(disk.File(path), old_bytes + "xy") << where;
                return;
            }
            // After a fault, an existing file is checked without asking whether it is still there,
            // so losing it fails too. Its first 10 bytes must be the old ones and its size at most
            // 12; a newly made file may hold 0 to 2 bytes.
            if (exists || disk.HasFile(path)) {
                const std::string now = disk.File(path);
                EXPECT_EQ(now.substr(0, old_bytes.size()), old_bytes) << where;
                EXPECT_LE(now.size(), old_bytes.size() + 2) << where;
            }
        };
        ASSERT_GT(vidsyn_test::RunFaultLoop(
                      faults.plan(),
                      {FaultKind::kCreate, FaultKind::kOpen, FaultKind::kWrite, FaultKind::kSeek,
                       FaultKind::kClose, FaultKind::kRemove, FaultKind::kRename},
                      loop),
                  0);
    }
}

TEST_F(FileSlots, CreateEmptiesOrFallsBackToReadWrite) {
    ASSERT_EQ(FileOpen(lib, "C:\\A.INI", FileMode::kCreate), 0);
    EXPECT_EQ(FileClose(lib, 0), 0);
    EXPECT_EQ(disk.File("C:\\A.INI"), "");

    disk.SetFile("C:\\B.INI", "bbbb");
    // With the create call failing, the open falls back to read-write, which does not empty the
    // file. Writing "X" at position 0 therefore replaces one byte, and "bbbb" becomes "Xbbb".
    faults.Arm(FaultKind::kCreate, 1);
    ASSERT_EQ(FileOpen(lib, "C:\\B.INI", FileMode::kCreate), 0);
    EXPECT_EQ(FileWrite(lib, "X", 1, 1, 0), 1);
    EXPECT_EQ(FileClose(lib, 0), 0);
    EXPECT_EQ(disk.File("C:\\B.INI"), "Xbbb");
}

TEST_F(FileSlots, AnUnknownModeReads) {
    const std::int16_t slot = FileOpen(lib, "C:\\A.INI", static_cast<FileMode>(9));
    ASSERT_EQ(slot, 0);
    EXPECT_EQ(FileWrite(lib, "x", 1, 1, slot), -1) << "opened for reading only";
    EXPECT_EQ(FileClose(lib, slot), 0);
}

TEST_F(FileSlots, ShortReadSetsAtEnd) {
    const std::int16_t slot = FileOpen(lib, "C:\\A.INI", FileMode::kRead);
    char buffer[256];
    EXPECT_EQ(FileAtEnd(lib, slot), 0);
    // Arguments are item size, then item count. 256 bytes are asked for and 10 exist; the
    // shortfall is what sets the end state.
    EXPECT_EQ(FileRead(lib, buffer, 1, 256, slot), 10);
    EXPECT_EQ(FileAtEnd(lib, slot), 1);
    EXPECT_EQ(FileRead(lib, buffer, 1, 256, slot), 0);
    // Seeking to offset 2 leaves 8 of the 10 bytes, exactly two items of 4. Seek reports 0 for
    // success and 1 for failure, as the negative offset below shows.
    EXPECT_EQ(FileSeek(lib, slot, 2, 0), 0);
    EXPECT_EQ(FileRead(lib, buffer, 4, 2, slot), 2) << "whole items";
    EXPECT_EQ(FileRead(lib, buffer, 4, 1, slot), 0) << "two bytes are no whole item";
    EXPECT_EQ(FileRead(lib, buffer, 0, 5, slot), 0) << "an item of no size reads nothing";
    EXPECT_EQ(FileSeek(lib, slot, -1, 0), 1);
    EXPECT_EQ(FileLength(lib, slot), 10);
    EXPECT_EQ(FileClose(lib, slot), 0);
}

TEST_F(FileSlots, CloseOfAFreeOrFailedSlot) {
    EXPECT_EQ(FileClose(lib, 0), -1) << "never used";
    // Numbers outside the two slots must be rejected before they are used as an index.
    EXPECT_EQ(FileClose(lib, 7), -1);
    EXPECT_EQ(FileClose(lib, -1), -1);
    ASSERT_EQ(FileOpen(lib, "C:\\A.INI", FileMode::kRead), 0);
    EXPECT_EQ(FileClose(lib, 0), 0);
    EXPECT_EQ(FileClose(lib, 0), -1) << "closed cleanly";

    ASSERT_EQ(FileOpen(lib, "C:\\A.INI", FileMode::kRead), 0);
    // A failed close returns -1 but still frees the slot, so the next open gets 0 again and
    // overwrites the recorded handle.
    faults.Arm(FaultKind::kClose, 1);
    EXPECT_EQ(FileClose(lib, 0), -1);
    EXPECT_NE(lib.profile.files.slot[0].handle, 0) << "the failed handle stays recorded";
    EXPECT_EQ(FileOpen(lib, "C:\\B.INI", FileMode::kRead), 0) << "but the slot is free";
    EXPECT_EQ(FileClose(lib, 0), 0);
}

// The failure value differs per call: 0 items read, -1 for write and length, 1 for seek. At-end
// answers 1, so a loop that reads until the end also stops on a free slot.
TEST_F(FileSlots, OperationsOnAFreeSlotFail) {
    char buffer[4];
    EXPECT_EQ(FileRead(lib, buffer, 1, 4, 1), 0);
    EXPECT_EQ(FileWrite(lib, "x", 1, 1, 1), -1);
    EXPECT_EQ(FileSeek(lib, 1, 0, 0), 1);
    EXPECT_EQ(FileAtEnd(lib, 1), 1);
    EXPECT_EQ(FileLength(lib, 1), -1);
}

}  // namespace
}  // namespace vidsyn::profile
