// The check's view of the files it read: the library's reads of a kept file give the bytes the
// check read, whatever the file holds on the disk by then; writes and other files reach the
// machine.
#include <gtest/gtest.h>

#include <string>

#include "simpc/simulated_pc.h"
#include "tests/support/machine_folder.h"
#include "tool/check/check_file_snapshot.h"

namespace {

using vidsyn::HFILE;
using vidsyn::HFILE_ERROR;

std::string ReadAll(vidsyn::SystemServices& files, HFILE handle) {
    std::string text;
    char block[5];
    for (std::uint16_t got;
         (got = files.Lread(handle, block, sizeof block)) > 0 && got != vidsyn::kLreadError;)
        text.append(block, got);
    return text;
}

TEST(FileSnapshot, KeptFileReadsAsKeptWhileTheDiskChanges) {
    vidsyn_test::MachineFolder machine;
    machine.Write("C/KEPT.INI", "[A]\r\nk=old\r\n");
    machine.Write("C/OTHER.INI", "other");
    const auto pc = machine.Load();
    ASSERT_TRUE(pc);
    vidsyn_tool::FileSnapshot snapshot(*pc, pc->drives());
    snapshot.Keep(*pc->drives().HostPath("C:\\KEPT.INI", false), "[A]\r\nk=old\r\n");
    // Another program replaces the file with one of another length.
    machine.Write("C/KEPT.INI", "[A]\r\nk=a much longer new value\r\n");

    const HFILE kept = snapshot.Lopen("c:\\kept.ini", vidsyn::OF_READ);
    ASSERT_NE(kept, HFILE_ERROR);
    EXPECT_EQ(ReadAll(snapshot, kept), "[A]\r\nk=old\r\n");
    EXPECT_EQ(snapshot.Llseek(kept, -5, vidsyn::SEEK_FROM_END), 7);
    EXPECT_EQ(ReadAll(snapshot, kept), "old\r\n");
    EXPECT_EQ(snapshot.Llseek(kept, -1, vidsyn::SEEK_FROM_START), -1);
    EXPECT_EQ(snapshot.Lwrite(kept, "x", 1), vidsyn::kLreadError);
    EXPECT_EQ(snapshot.Lclose(kept), 0);
    EXPECT_EQ(snapshot.Lclose(kept), HFILE_ERROR);  // closed: passed on, and not open there

    // An open for writing and any other file are the machine's.
    const HFILE written = snapshot.Lopen("C:\\KEPT.INI", vidsyn::OF_READWRITE);
    ASSERT_NE(written, HFILE_ERROR);
    EXPECT_EQ(ReadAll(snapshot, written), "[A]\r\nk=a much longer new value\r\n");
    EXPECT_EQ(snapshot.Lclose(written), 0);
    const HFILE other = snapshot.Lopen("C:\\OTHER.INI", vidsyn::OF_READ);
    EXPECT_EQ(ReadAll(snapshot, other), "other");
    EXPECT_EQ(snapshot.Lclose(other), 0);
}

}  // namespace
