// The simulated DOS drives: which paths reach which host files, and the file functions.
#include "simpc/dos_drives.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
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

// A folder without its owner's write permission takes no new name and gives none up, whoever
// runs the simulated PC (the host's superuser could); its files may still be rewritten.
TEST_F(DosDrivesTest, AReadOnlyFolderKeepsItsNames) {
    folder.Write("C/LOCKED/IN.INI", "in");
    folder.Write("C/OPEN/OUT.INI", "out");
    std::filesystem::permissions(folder.path() / "C/LOCKED", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    EXPECT_EQ(drives.Lcreat("C:\\LOCKED\\NEW.INI", 0), HFILE_ERROR);
    EXPECT_NE(drives.RemoveFile("C:\\LOCKED\\IN.INI"), 0);
    EXPECT_NE(drives.RenameFile("C:\\LOCKED\\IN.INI", "C:\\OPEN\\IN.INI"), 0);
    EXPECT_NE(drives.RenameFile("C:\\OPEN\\OUT.INI", "C:\\LOCKED\\OUT.INI"), 0);
    EXPECT_NE(drives.ReplaceFile("C:\\OPEN\\OUT.INI", "C:\\LOCKED\\IN.INI"), 0);
    const HFILE rewrite = drives.Lcreat("C:\\LOCKED\\IN.INI", 0);
    ASSERT_NE(rewrite, HFILE_ERROR);
    EXPECT_EQ(drives.Lwrite(rewrite, "new", 3), 3);
    drives.Lclose(rewrite);
    std::filesystem::permissions(folder.path() / "C/LOCKED", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(folder.Read("C/LOCKED/IN.INI"), "new");
    EXPECT_FALSE(folder.Exists("C/LOCKED/NEW.INI") || folder.Exists("C/LOCKED/OUT.INI") ||
                 folder.Exists("C/OPEN/IN.INI"));
    EXPECT_EQ(folder.Read("C/OPEN/OUT.INI"), "out");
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

// Runs change in a child process, as another program changing the machine folder would.
void InAnotherProcess(const std::function<void()>& change) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        change();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Truncates and rewrites an existing file in place, so it remains the same file on the host. The
// stream closes on return, so the bytes are written before the next open.
void WriteHost(const std::filesystem::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
}

// Nothing of a path outlives the call that found it: what the file functions change, and
// what another program creates, removes or renames between two opens, is seen at the next.
TEST_F(DosDrivesTest, EveryOpenSeesTheFolderAsItIsNow) {
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\LATER.INI"), "<refused>");
    HFILE file = drives.Lcreat("C:\\WINDOWS\\LATER.INI", 0);
    ASSERT_NE(file, HFILE_ERROR);
    drives.Lwrite(file, "later", 5);
    drives.Lclose(file);
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\LATER.INI"), "later") << "created";
    ASSERT_EQ(drives.RenameFile("C:\\WINDOWS\\LATER.INI", "C:\\WINDOWS\\MOVED.INI"), 0);
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\LATER.INI"), "<refused>") << "renamed away";
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\MOVED.INI"), "later") << "renamed here";
    ASSERT_EQ(drives.RemoveFile("C:\\WINDOWS\\MOVED.INI"), 0);
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\MOVED.INI"), "<refused>") << "removed";

    const auto windows = folder.path() / "C/WINDOWS";
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\ADJUST.INI"), "<refused>");
    InAnotherProcess([&] { WriteHost(windows / "ADJUST.INI", "copied in"); });
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\ADJUST.INI"), "copied in") << "created outside";
    InAnotherProcess([&] { std::filesystem::remove(windows / "ADJUST.INI"); });
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\ADJUST.INI"), "<refused>") << "removed outside";
    EXPECT_FALSE(drives.Exists("C:\\WINDOWS\\ADJUST.INI"));
    EXPECT_EQ(drives.OpensOf("C:\\WINDOWS\\ADJUST.INI"), 3);

    folder.Write("C/WINDOWS/timing.ini", "lower");
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\TIMING.INI"), "lower");
    InAnotherProcess([&] { WriteHost(windows / "TIMING.INI", "exact"); });
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\TIMING.INI"), "exact") << "the exact spelling wins";
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\timing.INI"), "exact") << "else the first sorted";
    InAnotherProcess([&] { std::filesystem::remove(windows / "TIMING.INI"); });
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\TIMING.INI"), "lower") << "the exact one removed";

    InAnotherProcess(
        [&] { std::filesystem::rename(windows / "System.ini", windows / "sYSTEM.INI"); });
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\SYSTEM.INI"), "system") << "renamed outside";
    InAnotherProcess([&] { std::filesystem::rename(windows, folder.path() / "C/windows"); });
    EXPECT_EQ(ReadThrough("C:\\WINDOWS\\SYSTEM.INI"), "system") << "its folder renamed";
    EXPECT_EQ(drives.HostPath("c:\\windows\\system.ini", false),
              folder.path() / "C/windows/sYSTEM.INI");
}

// A machine folder named through a link is found through the link as it points now.
TEST_F(DosDrivesTest, AMachineFolderNamedThroughALinkFollowsIt) {
    const MachineFolder other;
    other.Write("C/WINDOWS/System.ini", "other");
    const MachineFolder links;
    const auto link = links.path() / "machine";
    std::filesystem::create_directory_symlink(folder.path(), link);
    simpc::DosDrives through_link(link);
    const auto read = [&through_link] {
        const HFILE file = through_link.Lopen("C:\\WINDOWS\\SYSTEM.INI", OF_READ);
        char buffer[16] = {};
        const std::uint16_t n = through_link.Lread(file, buffer, sizeof buffer);
        through_link.Lclose(file);
        return file == HFILE_ERROR ? std::string("<refused>") : std::string(buffer, n);
    };
    EXPECT_EQ(read(), "system");
    std::filesystem::remove(link);
    std::filesystem::create_directory_symlink(other.path(), link);
    EXPECT_EQ(read(), "other") << "the link pointed elsewhere";
}

// A file changed past the drives reads as it is now, whatever the change: spelled as on the
// host, when the open after the first goes through the descriptor the first kept, and spelled
// otherwise, when every open looks the name up.
struct ChangeCase {
    const char* what;
    void (*change)(const MachineFolder& folder, const std::string& name);
    const char* content;  // what the next open reads
};

TEST_F(DosDrivesTest, OpensSeeEveryChangeMadePastTheDrives) {
    const ChangeCase cases[] = {
        {"rewritten in place, same size",
         [](const MachineFolder& f, const std::string& name) {
             WriteHost(f.path() / "C/WINDOWS" / name, "SYSTEM");
         },
         "SYSTEM"},
        {"appended to",
         [](const MachineFolder& f, const std::string& name) {
             std::ofstream(f.path() / "C/WINDOWS" / name, std::ios::app) << "+";
         },
         "system+"},
        {"replaced by a rename",
         [](const MachineFolder& f, const std::string& name) {
             WriteHost(f.path() / "C/WINDOWS/new.tmp", "renamed");
             std::filesystem::rename(f.path() / "C/WINDOWS/new.tmp", f.path() / "C/WINDOWS" / name);
         },
         "renamed"},
        {"written through a second name outside the machine folder",
         [](const MachineFolder& f, const std::string& name) {
             const MachineFolder elsewhere;
             const auto other_name = elsewhere.path() / "other-name.ini";
             std::filesystem::create_hard_link(f.path() / "C/WINDOWS" / name, other_name);
             std::ofstream(other_name, std::ios::binary | std::ios::in | std::ios::out) << "LINKED";
         },
         "LINKED"},
        {"its folder renamed and another put in its place",
         [](const MachineFolder& f, const std::string& name) {
             std::filesystem::rename(f.path() / "C/WINDOWS", f.path() / "C/OLD");
             f.Write("C/WINDOWS/" + name, "elsewhere");
         },
         "elsewhere"},
        {"replaced by a link",
         [](const MachineFolder& f, const std::string& name) {
             f.Write("outside.txt", "outside");
             std::filesystem::remove(f.path() / "C/WINDOWS" / name);
             std::filesystem::create_symlink(f.path() / "outside.txt",
                                             f.path() / "C/WINDOWS" / name);
         },
         "<refused>"},
        {"its folder replaced by a link to another",
         [](const MachineFolder& f, const std::string& name) {
             f.Write("C/OTHER/" + name, "through a link");
             std::filesystem::rename(f.path() / "C/WINDOWS", f.path() / "C/OLD");
             std::filesystem::create_directory_symlink(f.path() / "C/OTHER",
                                                       f.path() / "C/WINDOWS");
         },
         "<refused>"},
    };
    for (const std::string name : {"SYSTEM.INI", "System.ini"})
        for (const ChangeCase& c : cases) {
            MachineFolder folder;
            folder.Write("C/WINDOWS/" + name, "system");
            simpc::DosDrives fresh(folder.path());
            const auto read = [&fresh] {
                const HFILE file = fresh.Lopen("C:\\WINDOWS\\SYSTEM.INI", OF_READ);
                if (file == HFILE_ERROR) return std::string("<refused>");
                char buffer[64] = {};
                const std::uint16_t n = fresh.Lread(file, buffer, sizeof buffer);
                fresh.Lclose(file);
                return std::string(buffer, n);
            };
            EXPECT_EQ(read(), "system") << c.what << ", " << name;
            EXPECT_EQ(read(), "system") << c.what << ", " << name << ", read again";
            c.change(folder, name);
            EXPECT_EQ(read(), c.content) << c.what << ", " << name;
        }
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
