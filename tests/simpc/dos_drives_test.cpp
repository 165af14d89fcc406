// The simulated DOS drives: which paths reach which host files, and the file functions.
#include "simpc/dos_drives.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/machine_folder.h"

namespace {
using namespace vidsyn;
using vidsyn_test::MachineFolder;

// Checks DOS-style file calls against real files on the host: tests open, write, rename or remove
// by a DOS path and look at the host folder, or change the host and look through the drives. The
// fixture puts C and D inside one machine folder, with names in mixed case, and secret.txt beside
// them, where a path that climbs out of a drive would land. Later tests read a file first, so that
// its path or bytes may be remembered, and then change it to see that the next open notices.
class DosDrivesTest : public ::testing::Test {
  protected:
    // The folder member is declared before drives and so is built first, which this initializer
    // needs for its path.
    DosDrivesTest() : drives(folder.path()) {
        folder.Write("C/WINDOWS/System.ini", "system");
        folder.Write("D/Data/Notes.txt", "notes");
        folder.Write("secret.txt", "outside the drives");
    }

    // The content of a file opened by its DOS path, or "<refused>".
    std::string ReadThrough(const std::string& path) {
        // One call makes one open, counted even when it is refused, and closes what it opened, so
        // tests can work out open counts from the number of calls.
        HFILE file = drives.Lopen(path.c_str(), OF_READ);
        if (file == HFILE_ERROR) return "<refused>";
        char buffer[64] = {};
        const std::uint16_t n = drives.Lread(file, buffer, sizeof buffer);
        drives.Lclose(file);
        return std::string(buffer, n);
    }

    MachineFolder folder;
    simpc::DosDrives drives;
};

struct PathCase {
    const char* current;  // current directory
    const char* path;
    const char* content;  // what the open reads, or "<refused>"
};

TEST_F(DosDrivesTest, PathsResolveOnTheDrivesOnly) {
    // Held in a variable because the table stores only its c_str pointer, which has to stay valid
    // until the loop ends.
    const std::string outside = (folder.path() / "secret.txt").string();
    // With C:\WINDOWS current, the first step of ..\..\secret.txt reaches the root of C and the
    // second would reach the machine folder, where secret.txt does exist, so that refusal is not
    // merely a missing file.
    const PathCase cases[] = {
        // Names match whatever their case; the drive letter too.
        {"C:\\", "C:\\WINDOWS\\SYSTEM.INI", "system"},
        {"C:\\", "c:\\windows\\system.ini", "system"},
        {"C:\\", "d:\\DATA\\NOTES.TXT", "notes"},
        // Relative paths start at the current directory.
        {"C:\\", "WINDOWS\\SYSTEM.INI", "system"},
        {"C:\\WINDOWS", "SYSTEM.INI", "system"},
        {"C:\\WINDOWS", ".\\SYSTEM.INI", "system"},
        {"C:\\WINDOWS", "..\\WINDOWS\\SYSTEM.INI", "system"},
        {"C:\\WINDOWS", "\\WINDOWS\\SYSTEM.INI", "system"},
        {"C:\\WINDOWS", "C:SYSTEM.INI", "system"},
        {"C:\\WINDOWS", "D:DATA\\NOTES.TXT", "notes"},  // another drive: from its root
        // Nothing leaves the drives: not "..", not a host path, not a device.
        {"C:\\", "C:\\..\\secret.txt", "<refused>"},
        {"C:\\", "..\\secret.txt", "<refused>"},
        {"C:\\WINDOWS", "..\\..\\secret.txt", "<refused>"},
        {"C:\\", "C:\\WINDOWS\\..\\..\\secret.txt", "<refused>"},
        {"C:\\", outside.c_str(), "<refused>"},
        {"C:\\", "/etc/passwd", "<refused>"},
        {"C:\\", "C:/WINDOWS/SYSTEM.INI", "<refused>"},
        {"C:\\", "\\\\server\\share\\SYSTEM.INI", "<refused>"},
        {"C:\\", "CON", "<refused>"},
        {"C:\\", "C:\\WINDOWS\\nul.txt", "<refused>"},
        {"C:\\", "AUX", "<refused>"},
        {"C:\\", "PRN.INI", "<refused>"},
        {"C:\\", "COM1", "<refused>"},
        {"C:\\", "LPT1", "<refused>"},
        // Malformed or missing.
        {"C:\\", "", "<refused>"},
        {"C:\\", "C:\\WINDOWS\\\\SYSTEM.INI", "<refused>"},
        {"C:\\", "C:\\WINDOWS\\", "<refused>"},
        {"C:\\", "C:\\WINDOWS", "<refused>"},  // a folder is no file
        {"C:\\", "E:\\SYSTEM.INI", "<refused>"},
        {"C:\\", "C:\\WINDOWS\\SYS*.INI", "<refused>"},
    };
    for (const PathCase& c : cases) {
        // Set anew for each row, so that no row depends on the one before. If it fails the test
        // stops, since relative paths would start from the wrong place.
        ASSERT_TRUE(drives.SetCurrentDirectory(c.current)) << c.current;
        EXPECT_EQ(ReadThrough(c.path), c.content) << "current " << c.current << ", path " << c.path;
    }
}

// Remove and rename return 0 for success, so any other value is a refusal. The host files are
// checked as well, because a return value alone does not prove that nothing was touched.
TEST_F(DosDrivesTest, RefusedPathsCreateRemoveAndRenameNothingOutside) {
    EXPECT_EQ(drives.Lcreat("C:\\..\\created.txt", 0), HFILE_ERROR);
    EXPECT_EQ(drives.Lcreat("..\\..\\created.txt", 0), HFILE_ERROR);
    // Opening a device name could fail just because no such file exists; creating one shows that
    // the name itself is refused.
    EXPECT_EQ(drives.Lcreat("NUL", 0), HFILE_ERROR);
    EXPECT_FALSE(folder.Exists("created.txt"));
    EXPECT_NE(drives.RemoveFile("C:\\..\\secret.txt"), 0);
    // A good source with a bad target, then the reverse: neither may do half the work, so
    // System.ini must stay and C/moved.txt must not appear.
    EXPECT_NE(drives.RenameFile("C:\\WINDOWS\\SYSTEM.INI", "C:\\..\\moved.txt"), 0);
    EXPECT_NE(drives.RenameFile("C:\\..\\secret.txt", "C:\\moved.txt"), 0);
    EXPECT_EQ(folder.Read("secret.txt"), "outside the drives");
    EXPECT_EQ(folder.Read("C/WINDOWS/System.ini"), "system");
    EXPECT_FALSE(folder.Exists("C/moved.txt"));
}

TEST_F(DosDrivesTest, HandlesAreSmallAndReused) {
    const HFILE a = drives.Lopen("C:\\WINDOWS\\SYSTEM.INI", OF_READ);
    const HFILE b = drives.Lopen("C:\\WINDOWS\\SYSTEM.INI", OF_READ);
    // Numbers start at 5, above the five handles DOS gives to its standard devices. A freed number
    // is used again: with 5 closed and 6 still open, the next open gets 5.
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 6);
    EXPECT_EQ(drives.Lclose(a), 0);
    EXPECT_EQ(drives.Lclose(a), HFILE_ERROR);  // no longer open
    EXPECT_EQ(drives.Lopen("C:\\WINDOWS\\SYSTEM.INI", OF_READ), 5);
    EXPECT_EQ(drives.Lclose(99), HFILE_ERROR);
    // The handle is checked even when no bytes are asked for and there is no buffer.
    EXPECT_EQ(drives.Lread(99, nullptr, 0), kLreadError);
}

TEST_F(DosDrivesTest, CreateWriteSeekAndRead) {
    HFILE file = drives.Lcreat("C:\\WINDOWS\\NEW.INI", 0);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(drives.Lwrite(file, "abcdef", 6), 6);
    EXPECT_EQ(drives.Lwrite(file, "x", 0), 0);  // writes nothing, truncates nothing
    EXPECT_EQ(drives.Llseek(file, 0, SEEK_FROM_END), 6);
    // From 6 back by 2 is 4. Going back 5 more would give a position of -1, and the call reports
    // failure with that same value.
    EXPECT_EQ(drives.Llseek(file, -2, SEEK_FROM_CURRENT), 4);
    EXPECT_EQ(drives.Llseek(file, -5, SEEK_FROM_CURRENT), -1);  // before the start
    EXPECT_EQ(drives.Llseek(file, 1, SEEK_FROM_START), 1);
    char buffer[8] = {};
    EXPECT_EQ(drives.Lread(file, buffer, 8), 5);  // short only at the end of the file
    EXPECT_EQ(std::string(buffer, 5), "bcdef");
    EXPECT_EQ(drives.Llseek(file, 0, SEEK_FROM_START), 0);
    // Writing one byte moves the position from 0 to 1, so the read that follows without a seek
    // starts at the b.
    EXPECT_EQ(drives.Lwrite(file, "A", 1), 1);
    EXPECT_EQ(drives.Lread(file, buffer, 2), 2);  // a read right after a write
    EXPECT_EQ(std::string(buffer, 2), "bc");
    EXPECT_EQ(drives.Lclose(file), 0);
    EXPECT_EQ(folder.Read("C/WINDOWS/NEW.INI"), "Abcdef");

    // Creating an existing file, in any case, empties that file.
    file = drives.Lcreat("c:\\windows\\new.ini", 0);
    EXPECT_EQ(drives.Lclose(file), 0);
    EXPECT_EQ(folder.Read("C/WINDOWS/NEW.INI"), "");
    EXPECT_FALSE(folder.Exists("C/WINDOWS/new.ini"));
}

TEST_F(DosDrivesTest, AccessModesAreEnforced) {
    HFILE reader = drives.Lopen("C:\\WINDOWS\\SYSTEM.INI", OF_READ);
    EXPECT_EQ(drives.Lwrite(reader, "x", 1), kLreadError);
    HFILE writer = drives.Lopen("C:\\WINDOWS\\SYSTEM.INI", OF_WRITE);
    char c;
    EXPECT_EQ(drives.Lread(writer, &c, 1), kLreadError);
    // The writer starts at 0 and puts one byte over the s, so system becomes System. Had the open
    // truncated the file, only S would be left.
    EXPECT_EQ(drives.Lwrite(writer, "S", 1), 1);
    drives.Lclose(reader);
    drives.Lclose(writer);
    EXPECT_EQ(folder.Read("C/WINDOWS/System.ini"), "System");  // opened without truncation
    // The valid access modes are 0, 1 and 2, so 3 is refused although the file exists.
    EXPECT_EQ(drives.Lopen("C:\\WINDOWS\\SYSTEM.INI", 3), HFILE_ERROR);
    EXPECT_EQ(drives.Lopen("C:\\WINDOWS\\MISSING.INI", OF_READWRITE), HFILE_ERROR);
    EXPECT_FALSE(folder.Exists("C/WINDOWS/MISSING.INI"));  // an open never creates
    EXPECT_EQ(drives.Lcreat("C:\\NOFOLDER\\NEW.INI", 0), HFILE_ERROR);
}

TEST_F(DosDrivesTest, RemoveAndRename) {
    folder.Write("C/WINDOWS/OLD.INI", "old");
    // The target differs from System.ini only in case and so counts as taken; a rename does not
    // overwrite.
    EXPECT_NE(drives.RenameFile("C:\\WINDOWS\\OLD.INI", "C:\\WINDOWS\\system.INI"), 0);  // exists
    EXPECT_NE(drives.RenameFile("C:\\WINDOWS\\OLD.INI", "D:\\OLD.INI"), 0);  // another drive
    EXPECT_NE(drives.RenameFile("C:\\WINDOWS\\GONE.INI", "C:\\WINDOWS\\X.INI"), 0);
    EXPECT_EQ(drives.RenameFile("c:\\windows\\old.ini", "C:\\WINDOWS\\NEW.INI"), 0);
    EXPECT_EQ(folder.Read("C/WINDOWS/NEW.INI"), "old");
    EXPECT_FALSE(folder.Exists("C/WINDOWS/OLD.INI"));
    EXPECT_EQ(drives.RemoveFile("C:\\WINDOWS\\new.ini"), 0);
    EXPECT_FALSE(folder.Exists("C/WINDOWS/NEW.INI"));
    EXPECT_NE(drives.RemoveFile("C:\\WINDOWS\\NEW.INI"), 0);
    EXPECT_NE(drives.RemoveFile("C:\\WINDOWS"), 0);  // a folder is not removed
}

// The count belongs to the file, so a full path and a relative one in lower case add to the same
// number. A failed open is counted too but holds no handle.
TEST_F(DosDrivesTest, OpensAreCountedPerFileWhateverTheSpelling) {
    drives.Lclose(drives.Lopen("C:\\WINDOWS\\SYSTEM.INI", OF_READ));
    ASSERT_TRUE(drives.SetCurrentDirectory("C:\\WINDOWS"));
    drives.Lclose(drives.Lopen("system.ini", OF_READ));
    drives.Lopen("MISSING.INI", OF_READ);
    EXPECT_EQ(drives.OpensOf("C:\\WINDOWS\\SYSTEM.INI"), 2);
    EXPECT_EQ(drives.OpensOf("C:\\WINDOWS\\MISSING.INI"), 1);
    EXPECT_EQ(drives.open_handle_count(), 0);
}

TEST_F(DosDrivesTest, CurrentDirectoryMustBeAnExistingFolder) {
    EXPECT_FALSE(drives.SetCurrentDirectory("C:\\NOWHERE"));
    EXPECT_FALSE(drives.SetCurrentDirectory("C:\\WINDOWS\\SYSTEM.INI"));
    EXPECT_FALSE(drives.SetCurrentDirectory("C:\\.."));
    // The three refused changes leave the starting directory, the root of C, in place.
    EXPECT_EQ(drives.CurrentDirectory(), "C:\\");
    // This changes the current drive as well, so the bare name below is looked up in D/Data.
    EXPECT_TRUE(drives.SetCurrentDirectory("d:\\data"));
    EXPECT_EQ(ReadThrough("NOTES.TXT"), "notes");
}

TEST_F(DosDrivesTest, SymbolicLinksAreNotFollowed) {
    std::filesystem::create_symlink(folder.path() / "secret.txt",
                                    folder.path() / "C/WINDOWS/LINK.INI");
    // This link points at a folder of drive D, inside the machine folder, and is still refused:
    // the rule is against links, not only against targets outside.
    std::filesystem::create_directory_symlink(folder.path() / "D/Data", folder.path() / "C/DATA");
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\LINK.INI"), "<refused>");
    EXPECT_EQ(ReadThrough("C:\\DATA\\NOTES.TXT"), "<refused>");

    // A file opened before, replaced by a link behind the machine's back.
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\SYSTEM.INI"), "system");
    // The read above resolved this path while it was a plain file; that earlier result must not
    // let the link through.
    std::filesystem::remove(folder.path() / "C/WINDOWS/System.ini");
    std::filesystem::create_symlink(folder.path() / "secret.txt",
                                    folder.path() / "C/WINDOWS/System.ini");
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\SYSTEM.INI"), "<refused>");
}

// Paths are resolved once and remembered: what the file functions change on a drive, and a
// file that went away behind the machine's back, must still be seen at the next open.
TEST_F(DosDrivesTest, RememberedPathsFollowChangesOnTheDrives) {
    // Refused first on purpose: if the miss is remembered, creating the file has to undo it.
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\LATER.INI"), "<refused>");
    HFILE file = drives.Lcreat("C:\\WINDOWS\\LATER.INI", 0);
    ASSERT_NE(file, HFILE_ERROR);
    drives.Lwrite(file, "later", 5);
    drives.Lclose(file);
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\LATER.INI"), "later") << "created";

    // A rename affects two names: the old one must stop working and the new one, never opened
    // before, must start.
    ASSERT_EQ(drives.RenameFile("C:\\WINDOWS\\LATER.INI", "C:\\WINDOWS\\MOVED.INI"), 0);
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\LATER.INI"), "<refused>") << "renamed away";
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\MOVED.INI"), "later") << "renamed here";
    ASSERT_EQ(drives.RemoveFile("C:\\WINDOWS\\MOVED.INI"), 0);
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\MOVED.INI"), "<refused>") << "removed";

    // Renamed behind the machine's back to another spelling: the open looks again.
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\SYSTEM.INI"), "system");
    // Where the host tells case apart, the name found earlier is gone, and only a new search that
    // ignores case finds the file.
    std::filesystem::rename(folder.path() / "C/WINDOWS/System.ini",
                            folder.path() / "C/WINDOWS/system.INI");
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\SYSTEM.INI"), "system");

    // Created behind its back: seen once the drives are told to look again.
    EXPECT_EQ(ReadThrough("D:\\DATA\\NEW.TXT"), "<refused>");
    folder.Write("D/Data/NEW.TXT", "new");
    drives.ForgetPaths();
    EXPECT_EQ(ReadThrough("D:\\DATA\\NEW.TXT"), "new");
    // One refused open before ForgetPaths and one good open after it make 2, so forgetting paths
    // must not reset the counts.
    EXPECT_EQ(drives.OpensOf("D:\\DATA\\NEW.TXT"), 2) << "the count carries on";
}

// Small files read often are answered from memory while the host reports no change: every
// change made past the drives must still be seen at the next open, as a read of the disk
// would see it.
struct ChangeCase {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing; each is
    // handed the folder of its own row.
    void (*change)(const MachineFolder& folder);
    const char* content;  // what the next open reads
};

// Truncates and rewrites an existing file in place, so it remains the same file on the host. The
// stream closes on return, so the bytes are written before the next open.
void WriteHost(const std::filesystem::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
}

TEST_F(DosDrivesTest, KeptFilesFollowEveryChangeMadePastTheDrives) {
    const ChangeCase cases[] = {
        {"rewritten in place, same size",
         [](const MachineFolder& f) { WriteHost(f.path() / "C/WINDOWS/System.ini", "SYSTEM"); },
         "SYSTEM"},
        {"appended to",
         [](const MachineFolder& f) {
             // The temporary stream is destroyed at the end of the statement, which flushes the +
             // before the next read.
             std::ofstream(f.path() / "C/WINDOWS/System.ini", std::ios::app) << "+";
         },
         "system+"},
        {"replaced by a rename",
         [](const MachineFolder& f) {
             // The rename puts a different file under the old name, so the file read before is
             // never written to.
             WriteHost(f.path() / "C/WINDOWS/new.tmp", "renamed");
             std::filesystem::rename(f.path() / "C/WINDOWS/new.tmp",
                                     f.path() / "C/WINDOWS/System.ini");
         },
         "renamed"},
        {"written through a second name outside the machine folder",
         [](const MachineFolder& f) {
             const MachineFolder elsewhere;
             const auto other_name = elsewhere.path() / "other-name.ini";
             // A hard link gives the same file a name in another folder, so the write below does
             // not go through C/WINDOWS, and a watch on that folder alone would not report it.
             std::filesystem::create_hard_link(f.path() / "C/WINDOWS/System.ini", other_name);
             // Opening for both input and output avoids truncation: six bytes replace six, so the
             // size gives no hint of the change.
             std::ofstream(other_name, std::ios::binary | std::ios::in | std::ios::out) << "LINKED";
         },
         "LINKED"},
        {"written by another process",
         [](const MachineFolder& f) {
             const std::string command =
                 "printf process > '" + (f.path() / "C/WINDOWS/System.ini").string() + "'";
             ASSERT_EQ(std::system(command.c_str()), 0);
         },
         "process"},
        {"its folder renamed and another put in its place",
         [](const MachineFolder& f) {
             // The file itself is neither written nor renamed here, only the folder above it, yet
             // the same DOS path then leads to another file.
             std::filesystem::rename(f.path() / "C/WINDOWS", f.path() / "C/OLD");
             f.Write("C/WINDOWS/System.ini", "elsewhere");
         },
         "elsewhere"},
    };
    for (const ChangeCase& c : cases) {
        // This folder and the drives below belong to one row and hide the fixture's, so a change
        // made by one row cannot reach the next.
        MachineFolder folder;
        folder.Write("C/WINDOWS/System.ini", "system");
        simpc::DosDrives fresh(folder.path());
        const auto read = [&fresh] {
            const HFILE file = fresh.Lopen("C:\\WINDOWS\\SYSTEM.INI", OF_READ);
            char buffer[64] = {};
            const std::uint16_t n = fresh.Lread(file, buffer, sizeof buffer);
            fresh.Lclose(file);
            return std::string(buffer, n);
        };
        EXPECT_EQ(read(), "system") << c.what;
        // The first read has to fetch the bytes; this second one can be answered from memory.
        EXPECT_EQ(read(), "system") << c.what;
        c.change(folder);
        EXPECT_EQ(read(), c.content) << c.what;
        // The read just above may have kept the bytes again, and this one shows that they are the
        // new ones.
        EXPECT_EQ(read(), c.content) << c.what << ", read again";
    }
}

TEST_F(DosDrivesTest, KeptFilesAnswerWithoutTheDiskWhereTheHostReportsChanges) {
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\SYSTEM.INI"), "system");
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\SYSTEM.INI"), "system");
    if (drives.kept_opens() == 0) GTEST_SKIP() << "the host gives no change notification here";
    // Two opens, but only the second was answered from memory.
    EXPECT_EQ(drives.kept_opens(), 1);
    // A kept handle seeks and reads as a descriptor does.
    const HFILE file = drives.Lopen("C:\\WINDOWS\\SYSTEM.INI", OF_READ);
    char buffer[8] = {};
    EXPECT_EQ(drives.Llseek(file, -3, SEEK_FROM_END), 3);
    EXPECT_EQ(drives.Lread(file, buffer, 8), 3);
    EXPECT_EQ(std::string(buffer, 3), "tem");
    EXPECT_EQ(drives.Lread(file, buffer, 8), 0);
    // A seek past the end is allowed and returns the position asked for, and a read from there
    // returns 0 rather than an error.
    EXPECT_EQ(drives.Llseek(file, 100, SEEK_FROM_START), 100);
    EXPECT_EQ(drives.Lread(file, buffer, 8), 0);
    EXPECT_EQ(drives.Lwrite(file, "x", 1), kLreadError) << "opened for reading";
    EXPECT_EQ(drives.Lclose(file), 0);
    EXPECT_EQ(drives.open_handle_count(), 0);

    // A machine folder named with a separator at its end keeps its files just the same.
    simpc::DosDrives named_with_slash(folder.path().native() + "/");
    // The first pass reads the disk and the second is answered from memory, which gives the count
    // of 1 expected below.
    for (int pass = 0; pass < 2; ++pass) {
        const HFILE again = named_with_slash.Lopen("C:\\WINDOWS\\SYSTEM.INI", OF_READ);
        EXPECT_EQ(named_with_slash.Lread(again, buffer, 8), 6);
        named_with_slash.Lclose(again);
    }
    EXPECT_EQ(named_with_slash.kept_opens(), 1);
}

// A handle that reads kept bytes while the same file is written through the drives sees the
// writes from then on, as a descriptor on the file would.
TEST_F(DosDrivesTest, AHandleOnKeptBytesSeesWritesThroughTheDrives) {
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\SYSTEM.INI"), "system");
    const HFILE reading = drives.Lopen("C:\\WINDOWS\\SYSTEM.INI", OF_READ);
    char buffer[8] = {};
    ASSERT_EQ(drives.Lread(reading, buffer, 2), 2);

    const HFILE writing = drives.Lopen("C:\\WINDOWS\\SYSTEM.INI", OF_READWRITE);
    ASSERT_NE(writing, HFILE_ERROR);
    ASSERT_EQ(drives.Lwrite(writing, "SYSTEM", 6), 6);
    drives.Lclose(writing);
    // The handle stayed at position 2 while the content changed under it, so it reads the last
    // four letters of SYSTEM.
    EXPECT_EQ(drives.Lread(reading, buffer, 8), 4);
    EXPECT_EQ(std::string(buffer, 4), "STEM");

    const HFILE created = drives.Lcreat("C:\\WINDOWS\\SYSTEM.INI", 0);  // empties it
    ASSERT_NE(created, HFILE_ERROR);
    // The reading handle had reached position 6, but the end it now sees is that of the emptied
    // file.
    EXPECT_EQ(drives.Llseek(reading, 0, SEEK_FROM_END), 0);
    drives.Lclose(created);
    drives.Lclose(reading);
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\SYSTEM.INI"), "");
}

// A child made by fork and its parent each see the other's changes, though each takes the
// change from its own queue before the other looks.
TEST_F(DosDrivesTest, AForkedChildAndItsParentEachSeeTheOthersChanges) {
    const auto system_ini = folder.path() / "C/WINDOWS/System.ini";
    // Two reads before the fork, so that the child and the parent both start with whatever was
    // remembered about the file.
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\SYSTEM.INI"), "system");
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\SYSTEM.INI"), "system");
    int to_child[2], to_parent[2];
    ASSERT_EQ(::pipe(to_child), 0);
    ASSERT_EQ(::pipe(to_parent), 0);
    char signal = 0;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child collects its results in right instead of using ASSERT, which would return into its
    // own copy of the test runner. Leaving through _exit keeps it from running the remaining
    // tests.
    if (child == 0) {
        bool right = ReadThrough("C:\\WINDOWS\\SYSTEM.INI") == "system";
        // The pipes fix the order: the child reports its first read, the parent writes and reads,
        // the child reads, writes and reads again, and the parent looks last.
        right = right && ::write(to_parent[1], "r", 1) == 1 && ::read(to_child[0], &signal, 1) == 1;
        right = right && ReadThrough("C:\\WINDOWS\\SYSTEM.INI") == "parent";
        WriteHost(system_ini, "child");
        right = right && ReadThrough("C:\\WINDOWS\\SYSTEM.INI") == "child";
        // The write is the left operand, so the byte goes out even when an earlier check was
        // false; the other way round, the short circuit would drop it.
        right = ::write(to_parent[1], "w", 1) == 1 && right;
        ::_exit(right ? 0 : 1);
    }
    ASSERT_EQ(::read(to_parent[0], &signal, 1), 1);
    WriteHost(system_ini, "parent");
    // The parent reads before it signals the child, so it has already dealt with the change when
    // the child first looks.
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\SYSTEM.INI"), "parent");
    ASSERT_EQ(::write(to_child[1], "p", 1), 1);
    ASSERT_EQ(::read(to_parent[0], &signal, 1), 1);
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\SYSTEM.INI"), "child");
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child saw stale bytes";
    for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]}) ::close(fd);
}

// Files larger than what is kept are read from the disk, in full.
TEST_F(DosDrivesTest, LargeFilesAreReadFromTheDisk) {
    const std::string large(simpc::KeptFiles::kMaxFileBytes + 10, 'x');
    folder.Write("C/WINDOWS/LARGE.INI", large + "end");
    for (int pass = 0; pass < 2; ++pass) {
        const HFILE file = drives.Lopen("C:\\WINDOWS\\LARGE.INI", OF_READ);
        // Three bytes before the end is exactly the length of the x part. Reading "end" there
        // shows that the file was not cut off at the limit.
        EXPECT_EQ(drives.Llseek(file, -3, SEEK_FROM_END), static_cast<std::int32_t>(large.size()));
        char buffer[8] = {};
        EXPECT_EQ(drives.Lread(file, buffer, 8), 3);
        EXPECT_EQ(std::string(buffer, 3), "end");
        drives.Lclose(file);
    }
    // Had the first pass kept the file, the second would have raised this count.
    EXPECT_EQ(drives.kept_opens(), 0);
}

// These paths have no drive letter and are the kind that a machine's drives refuse in the path
// table above; opens are counted under the same host path.
TEST(HostFilesTest, PathsAreHostPathsAsGiven) {
    MachineFolder folder;
    folder.Write("Host.txt", "host");
    auto drives = simpc::DosDrives::HostFiles();
    const std::string path = (folder.path() / "Host.txt").string();
    HFILE file = drives.Lopen(path.c_str(), OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    char buffer[8] = {};
    EXPECT_EQ(drives.Lread(file, buffer, 8), 4);
    drives.Lclose(file);
    EXPECT_EQ(drives.OpensOf(path), 1);
}

}  // namespace
