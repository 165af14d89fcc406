// The simulated PC's restart puts the installed library in place, as Windows does with the
// "rename" section of WININIT.INI, and ends the same however often it was stopped halfway.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "tests/installer/faulty_system.h"
#include "tests/installer/installer_fixture.h"
#include "tests/installer/program_helpers.h"
#include "tool/base/tool_context.h"
#include "tool/machine/restart_commands.h"

namespace installer_test {
namespace {

namespace fs = std::filesystem;
using vidsyn_test::FaultKind;
using vidsyn_test::FaultPoint;

constexpr const char kBackup[] = "C/WINDOWS/WININIT.BAK";
constexpr const char kMissing[] = "<missing>";  // what MachineFolder::Read gives for no file

// Follows an update through its second half, where the restart acts on the entry the installer
// wrote. Restart calls RestartMachine in process on the machine folder, catches its output in
// string streams and hands back the exit code; *output, if given, gets standard output first and
// errors after it. Entries carried out are gone from WININIT.INI. When none is left the file is no
// longer there, and when one fails it stays for the next restart and the code is kExitNotFound.
int Restart(const vidsyn_test::MachineFolder& machine, std::string* output = nullptr) {
    std::ostringstream out;
    std::ostringstream err;
    int code = vidsyn_tool::RestartMachine(machine.path(), false, out, err);
    if (output) *output = out.str() + err.str();
    return code;
}

void SetReadOnly(const vidsyn_test::MachineFolder& machine, const std::string& path, bool on) {
    fs::permissions(machine.path() / path, on ? fs::perms::owner_read : fs::perms::owner_all);
}

// A folder that takes no new name and gives none up, whose files may still be read.
void SetFolderReadOnly(const vidsyn_test::MachineFolder& machine, const std::string& path,
                       bool on) {
    fs::permissions(machine.path() / path,
                    on ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_all);
}

TEST_F(InstallerTest, RestartAfterTheInstallationPutsTheNewLibraryInPlace) {
    machine.Write("A/VSYNCTL.DLL", Pattern(4096));
    ASSERT_EQ(Run(), 1);
    const std::string wininit = machine.Read(kWininit);
    EXPECT_EQ(Restart(machine), vidsyn_tool::kExitOk);

    EXPECT_EQ(machine.Read(kOldLibrary), Pattern(4096));
    EXPECT_FALSE(machine.Exists(kTemporaryTarget));
    EXPECT_FALSE(machine.Exists(kWininit));
    EXPECT_EQ(machine.Read(kBackup), wininit);

    // A second restart finds nothing left to do.
    EXPECT_EQ(Restart(machine), vidsyn_tool::kExitOk);
    EXPECT_EQ(machine.Read(kOldLibrary), Pattern(4096));
}

TEST_F(InstallerTest, RestartCarriesOutEveryEntryInOrderAndKeepsTheFailedOnes) {
    machine.Write("C/NEW.TXT", "new");
    machine.Write("C/OLD.TXT", "old");
    machine.Write("C/JUNK.TXT", "junk");
    machine.Write("C/LOCKED/X.DLL", "locked");
    machine.Write("C/LOCKED.NEW", "unlocked");
    SetFolderReadOnly(machine, "C/LOCKED", true);  // a folder that takes no new name
    machine.Write(kBackup, "an earlier restart");
    machine.Write(
        kWininit,
        "; pending\r\n[rename]\r\nNUL=C:\\JUNK.TXT\r\nC:\\OLD.TXT=C:\\NEW.TXT\r\n"
        "C:\\LOCKED\\X.DLL=C:\\LOCKED.NEW\r\nC:\\CHAIN.TXT=C:\\OLD.TXT\r\n\r\n[other]\r\nx=1\r\n");
    std::string output;
    EXPECT_EQ(Restart(machine, &output), vidsyn_tool::kExitNotFound) << output;

    EXPECT_FALSE(machine.Exists("C/JUNK.TXT"));
    EXPECT_FALSE(machine.Exists("C/NEW.TXT"));
    EXPECT_FALSE(machine.Exists("C/OLD.TXT"));
    EXPECT_EQ(machine.Read("C/CHAIN.TXT"), "new");  // moved twice, in the order written
    EXPECT_EQ(machine.Read("C/LOCKED/X.DLL"), "locked");
    EXPECT_NE(output.find("C:\\LOCKED.NEW -> C:\\LOCKED\\X.DLL: cannot rename"), std::string::npos)
        << output;
    EXPECT_NE(output.find("WININIT.INI kept with the 1 entry not carried out"), std::string::npos)
        << output;
    // Only the failed entry stays, every other byte with it; the older backup is untouched.
    EXPECT_EQ(
        machine.Read(kWininit),
        "; pending\r\n[rename]\r\nC:\\LOCKED\\X.DLL=C:\\LOCKED.NEW\r\n\r\n[other]\r\nx=1\r\n");
    EXPECT_EQ(machine.Read(kBackup), "an earlier restart");
    EXPECT_FALSE(machine.Exists("C/WINDOWS/WININIT.RUN"));

    // Once the target may be replaced, the next restart completes.
    SetFolderReadOnly(machine, "C/LOCKED", false);
    EXPECT_EQ(Restart(machine, &output), vidsyn_tool::kExitOk) << output;
    EXPECT_EQ(machine.Read("C/LOCKED/X.DLL"), "unlocked");
    EXPECT_FALSE(machine.Exists(kWininit));
}

// A deletion of a file that is not there, and a replacement whose source is gone, have
// nothing left to do: they count as done rather than failing at every later restart.
TEST_F(InstallerTest, EntriesWhoseFileIsGoneAreDone) {
    machine.Write("C/APP/X.DLL", "x in use");
    machine.Write(kWininit,
                  "[rename]\r\nNUL=C:\\TEMP\\GONE.TMP\r\nC:\\APP\\X.DLL=C:\\APP\\X.NEW\r\n");
    std::string output;
    EXPECT_EQ(Restart(machine, &output), vidsyn_tool::kExitOk) << output;
    EXPECT_NE(output.find("C:\\TEMP\\GONE.TMP -> NUL: no such file: nothing to delete"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("C:\\APP\\X.NEW -> C:\\APP\\X.DLL: source gone: nothing to do"),
              std::string::npos)
        << output;
    EXPECT_EQ(machine.Read("C/APP/X.DLL"), "x in use");
    EXPECT_FALSE(machine.Exists(kWininit));
    EXPECT_TRUE(machine.Exists(kBackup));
}

TEST_F(InstallerTest, FailedReplacementLeavesTheTargetAsItWas) {
    machine.Write("A/VSYNCTL.DLL", Pattern(4096));
    ASSERT_EQ(Run(), 1);
    SetFolderReadOnly(machine, "C/WINDOWS/SYSTEM", true);
    std::string output;
    EXPECT_EQ(Restart(machine, &output), vidsyn_tool::kExitNotFound) << output;
    SetFolderReadOnly(machine, "C/WINDOWS/SYSTEM", false);
    EXPECT_NE(output.find("cannot rename"), std::string::npos) << output;
    EXPECT_EQ(machine.Read(kOldLibrary), kOldLibraryContent);
    EXPECT_EQ(machine.Read(kTemporaryTarget), Pattern(4096));
    EXPECT_NE(machine.Read(kWininit).find("VSYNCTL.DLL="), std::string::npos);
}

// The system's start-up replaces a read-only library as any other file (a user's read-only
// VSYNCTL.DLL is no reason to keep the old one); the new file is not read-only.
TEST_F(InstallerTest, ReadOnlyLibraryIsReplacedAtTheRestart) {
    machine.Write("A/VSYNCTL.DLL", Pattern(4096));
    ASSERT_EQ(Run(), 1);
    SetReadOnly(machine, kOldLibrary, true);
    std::string output;
    EXPECT_EQ(Restart(machine, &output), vidsyn_tool::kExitOk) << output;
    EXPECT_EQ(machine.Read(kOldLibrary), Pattern(4096));
    EXPECT_NE(fs::status(machine.path() / kOldLibrary).permissions() & fs::perms::owner_write,
              fs::perms::none);
    EXPECT_FALSE(machine.Exists(kTemporaryTarget));
}

TEST_F(InstallerTest, UpdateLandsThroughBothPrograms) {
    machine.Write("A/VSYNCTL.DLL", Pattern(4096));
    std::string folder = ShellQuote(machine.path().string());
    std::string output;
    ASSERT_EQ(RunCommand(ProgramPath("vidsyn-installer") + " --machine " + folder +
                             " --press install </dev/null",
                         &output),
              0)
        << output;
    // Still the old library: the swap is left to the other program's machine restart command.
    EXPECT_EQ(machine.Read(kOldLibrary), kOldLibraryContent);
    ASSERT_EQ(
        RunCommand(ProgramPath("vidsyn") + " --machine " + folder + " machine restart", &output), 0)
        << output;
    EXPECT_EQ(machine.Read(kOldLibrary), Pattern(4096));
}

// --- A restart stopped at any point and run again.

// One file of a restart: its content before it and after it (kMissing: no such file).
struct RestartFile {
    const char* path;  // host path in the machine folder
    const char* before;
    const char* after;
    bool read_only = false;
    bool passed_on = false;  // the source of one entry and the target of a later one: missing
                             // between the two
};

struct ResumeCase {
    const char* name;
    std::string wininit;  // before the restart
    std::vector<RestartFile> files;
    int exit_code;  // of a restart that is not stopped
};

void PrintTo(const ResumeCase& c, std::ostream* out) {
    *out << c.name;
}

// Deletions of a file that is there and of one that is not, the library's replacement, a
// chain (CHAIN=STEP1, then STEP1=STEP0: the file moved first is brought back by the second)
// and an entry with nothing to do whose source a later entry makes (LATE.DLL=LATE.NEW, then
// LATE.NEW=SEED.NEW). A restart run again must not carry the first of either pair out again.
constexpr const char kPendingHead[] =
    "; pending\r\n[rename]\r\nNUL=C:\\TEMP\\A.TMP\r\nNUL=C:\\TEMP\\GONE.TMP\r\n"
    "C:\\WINDOWS\\SYSTEM\\VSYNCTL.DLL=C:\\WINDOWS\\SYSTEM\\VSYNCTL.001\r\n";
constexpr const char kPendingTail[] =
    "C:\\APP\\CHAIN.DLL=C:\\APP\\STEP1.DLL\r\nC:\\APP\\STEP1.DLL=C:\\APP\\STEP0.DLL\r\n"
    "C:\\APP\\LATE.DLL=C:\\APP\\LATE.NEW\r\nC:\\APP\\LATE.NEW=C:\\APP\\SEED.NEW\r\n"
    "\r\n[other]\r\nkey=value\r\n";
constexpr const char kLockedLine[] = "C:\\LOCKED\\X.DLL=C:\\APP\\LOCKED.NEW\r\n";

std::vector<RestartFile> PendingFiles() {
    return {
        {"C/TEMP/A.TMP", "junk", kMissing},
        {kOldLibrary, kOldLibraryContent, "new library"},
        {kTemporaryTarget, "new library", kMissing},
        {"C/APP/CHAIN.DLL", kMissing, "step 1"},
        {"C/APP/STEP1.DLL", "step 1", "step 0", false, true},
        {"C/APP/STEP0.DLL", "step 0", kMissing},
        {"C/APP/LATE.DLL", kMissing, kMissing},
        {"C/APP/LATE.NEW", kMissing, "seed"},
        {"C/APP/SEED.NEW", "seed", kMissing},
    };
}

ResumeCase EveryEntryDone() {
    const std::string wininit = std::string(kPendingHead) + kPendingTail;
    ResumeCase c{"EveryEntryDone", wininit, PendingFiles(), vidsyn_tool::kExitOk};
    c.files.push_back({kWininit, "", kMissing});                  // before: the case's WININIT.INI
    c.files.push_back({kBackup, "an earlier restart", nullptr});  // after: the case's WININIT.INI
    return c;
}

ResumeCase OneEntryFails() {
    ResumeCase c{"OneEntryFails", std::string(kPendingHead) + kLockedLine + kPendingTail,
                 PendingFiles(), vidsyn_tool::kExitNotFound};
    c.files.push_back({"C/LOCKED/X.DLL", "locked", "locked", true});
    c.files.push_back({"C/APP/LOCKED.NEW", "unlocked", "unlocked"});
    c.files.push_back({kWininit, "", nullptr});  // after: the failed entry left
    c.files.push_back({kBackup, "an earlier restart", "an earlier restart"});
    return c;
}

class ResumeTest : public InstallerTest, public ::testing::WithParamInterface<ResumeCase> {
  protected:
    // The expected content of a file after the restart (a null after names the case's
    // WININIT.INI, or for a failed entry what is left of it).
    std::string After(const RestartFile& f) const {
        if (f.after != nullptr) return f.after;
        const ResumeCase& c = GetParam();
        if (c.exit_code == vidsyn_tool::kExitOk) return c.wininit;
        return std::string("; pending\r\n[rename]\r\n") + kLockedLine +
               "\r\n[other]\r\nkey=value\r\n";
    }
    std::string Before(const RestartFile& f) const {
        return std::string(f.path) == kWininit ? GetParam().wininit : f.before;
    }

    void Prepare() {
        for (const char* left : {"C/WINDOWS/WININIT.TMP", "C/WINDOWS/WININIT.RUN"})
            fs::remove(machine.path() / left);
        for (const RestartFile& f : GetParam().files) {
            const fs::path folder = fs::path(f.path).parent_path();
            if (f.read_only && machine.Exists(folder.string()))
                SetFolderReadOnly(machine, folder.string(), false);
            fs::remove(machine.path() / f.path);
            if (Before(f) != kMissing) machine.Write(f.path, Before(f));
            if (f.read_only) SetFolderReadOnly(machine, folder.string(), true);
        }
    }

    int RunRestart(vidsyn_test::FaultPlan& plan, Crash* crash) {
        simpc::DosDrives drives(machine.path());
        simpc::DriveFiles drive_files(drives);
        FaultyFiles files(drive_files, plan);
        files.crash = crash;
        std::ostringstream out;
        const int result = vidsyn_tool::CarryOutWininit(files, "C:\\WINDOWS", false, out, out);
        EXPECT_EQ(drives.open_handle_count(), 0);
        return result;
    }

    // What a stopped restart leaves: every file its old content or its new one (a file passed
    // on from one entry to the next may also be missing); WININIT.INI is what is left to do.
    void CheckStopped(const std::string& where) const {
        for (const RestartFile& f : GetParam().files) {
            if (std::string(f.path) == kWininit) continue;
            const std::string now = machine.Read(f.path);
            EXPECT_TRUE(now == Before(f) || now == After(f) || (f.passed_on && now == kMissing))
                << where << ": " << f.path << " holds " << now;
        }
    }

    // A restart run again without a fault ends as one that was never stopped. A restart that
    // was not stopped but ended with more entries kept than a clean one (an entry's call
    // failed once) leaves them to the next restart, which is one of its own: entries kept are
    // tried again after the ones behind them were carried out, so only its exit and its
    // leaving no file of its own are checked.
    void CheckResumed(const std::map<std::string, std::string>& clean, const std::string& where) {
        const auto clean_wininit = clean.find(kWininit);
        const bool more_kept =
            !machine.Exists("C/WINDOWS/WININIT.RUN") &&
            machine.Read(kWininit) !=
                (clean_wininit == clean.end() ? kMissing : clean_wininit->second);
        vidsyn_test::FaultPlan none;
        EXPECT_EQ(RunRestart(none, nullptr), GetParam().exit_code) << where;
        if (!more_kept) {
            EXPECT_EQ(Snapshot(), clean) << where;
            return;
        }
        for (const char* own : {"C/WINDOWS/WININIT.RUN", "C/WINDOWS/WININIT.TMP"})
            EXPECT_FALSE(machine.Exists(own)) << where << ": " << own;
    }
};

TEST_P(ResumeTest, CleanRestartGivesEveryFileItsNewContent) {
    Prepare();
    vidsyn_test::FaultPlan none;
    EXPECT_EQ(RunRestart(none, nullptr), GetParam().exit_code);
    for (const RestartFile& f : GetParam().files)
        EXPECT_EQ(machine.Read(f.path), After(f)) << f.path;
    EXPECT_FALSE(machine.Exists("C/WINDOWS/WININIT.TMP"));
    EXPECT_FALSE(machine.Exists("C/WINDOWS/WININIT.RUN"));
}

// A crash at every file call of the restart (its calls up to there made, none after), then
// the restart run again.
TEST_P(ResumeTest, RestartCrashedAtAnyCallEndsAsACleanOneWhenRunAgain) {
    Prepare();
    vidsyn_test::FaultPlan none;
    RunRestart(none, nullptr);
    const auto clean = Snapshot();
    int crashes = 0;
    for (int at = 1;; ++at) {
        ASSERT_LT(at, 1000);
        Prepare();
        Crash crash(at);
        RunRestart(none, &crash);
        if (!crash.Happened()) break;
        ++crashes;
        const std::string where = "crash at call " + std::to_string(at);
        CheckStopped(where);
        CheckResumed(clean, where);
    }
    EXPECT_GT(crashes, 20);
}

// Every failing file call of every kind, once or from then on: the restart stops or goes on
// as it can, and one run again ends as a clean one.
TEST_P(ResumeTest, RestartFailedAtAnyCallEndsAsACleanOneWhenRunAgain) {
    Prepare();
    vidsyn_test::FaultPlan plan;
    RunRestart(plan, nullptr);
    const auto clean = Snapshot();
    vidsyn_test::FaultLoop loop;
    loop.prepare = [&] { Prepare(); };
    loop.act = [&] { return RunRestart(plan, nullptr); };
    loop.check = [&](const FaultPoint& point, bool hit, int result) {
        const std::string where = point.Text();
        if (!hit) {
            EXPECT_EQ(result, GetParam().exit_code) << where;
        }
        CheckStopped(where);
        CheckResumed(clean, where);
    };
    const int points = vidsyn_test::RunFaultLoop(
        plan,
        {FaultKind::kCreate, FaultKind::kOpen, FaultKind::kRead, FaultKind::kWrite,
         FaultKind::kClose, FaultKind::kCommit, FaultKind::kRemove, FaultKind::kRename},
        loop);
    EXPECT_GT(points, 0);
}

INSTANTIATE_TEST_SUITE_P(Restarts, ResumeTest, ::testing::Values(EveryEntryDone(), OneEntryFails()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace installer_test
