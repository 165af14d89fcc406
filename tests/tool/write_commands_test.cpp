// The commands that write into a machine folder, run as a user runs them: a write that fails
// says so and exits 1, and writers running at once are serialized so that none is lost, but
// none waits for ever for a writer that stopped while it held the folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "simpc/folder_lock.h"
#include "tests/support/fault_platform.h"
#include "tests/support/machine_folder.h"
#include "tests/support/tool_run.h"
#include "tool/console/console.h"
#include "tool/machine/machine_new.h"
#include "vidsyn/service/library.h"
#include "vidsyn/vidsyn.h"

namespace {

namespace fs = std::filesystem;
using vidsyn_test::RunToolMerged;

constexpr const char kAdjustIni[] = "C/WINDOWS/TAVK/TIMING/ADJUST.INI";
constexpr const char kAdjustDos[] = "'C:\\WINDOWS\\TAVK\\TIMING\\ADJUST.INI'";
constexpr const char kStore[] =
    "set 640x480x8 + adjust begin + adjust set hpos 60 + adjust end --store --close";

class WriteCommands : public ::testing::Test {
  protected:
    std::string Tool(const std::string& arguments) const {
        return "--machine '" + machine.path().string() + "' " + arguments;
    }
    void MakeReadOnly(const std::string& relative) const {
        std::filesystem::permissions(
            machine.path() / relative,
            std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    }
    vidsyn_test::MachineFolder machine{VIDSYN_SOURCE_DIR "/examples/machine"};
};

TEST_F(WriteCommands, ReadOnlyFileIsReportedAndKept) {
    const std::string before = "[card1 & Example 17 inch monitor]\r\n640,480,8=1,0,0,0\r\n";
    struct Case {
        const char* name;
        std::string arguments;
        const char* says;
    };
    const Case cases[] = {
        {"profile put", std::string("profile put ") + kAdjustDos + " S k 1", "read-only"},
        {"adjust end --store", kStore, "ADJUST.INI could not be written"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(machine.path() / kAdjustIni);
        machine.Write(kAdjustIni, before);
        MakeReadOnly(kAdjustIni);
        const vidsyn_test::ToolRun run = RunToolMerged(Tool(c.arguments));
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << c.name << "\n" << run.out;
        EXPECT_EQ(machine.Read(kAdjustIni), before) << c.name;
    }
}

// A file that is no file (a folder, a symbolic link) is named as what it is, by profile put
// and by a store alike, and stays as it was.
TEST_F(WriteCommands, EntryThatIsNoFileIsNamedAsWhatItIs) {
    const vidsyn_test::MachineFolder elsewhere;
    elsewhere.Write("real.ini", "[S]\r\nk=0\r\n");
    struct Case {
        const char* name;
        std::string arguments;
        bool link;
        const char* says;
    };
    const std::string put = std::string("profile put ") + kAdjustDos + " S k 1";
    const Case cases[] = {
        {"profile put onto a folder", put, false, "(it is a folder)"},
        {"profile put onto a link", put, true, "(it is a symbolic link, which the profile"},
        {"store onto a folder", kStore, false, "ADJUST.INI: it is a folder"},
        {"store onto a link", kStore, true, "ADJUST.INI: it is a symbolic link"},
    };
    for (const Case& c : cases) {
        fs::remove_all(machine.path() / kAdjustIni);
        if (c.link)
            fs::create_symlink(elsewhere.path() / "real.ini", machine.path() / kAdjustIni);
        else
            fs::create_directory(machine.path() / kAdjustIni);
        const vidsyn_test::ToolRun run = RunToolMerged(Tool(c.arguments));
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << c.name << "\n" << run.out;
        EXPECT_EQ(fs::is_symlink(machine.path() / kAdjustIni), c.link) << c.name;
        EXPECT_EQ(elsewhere.Read("real.ini"), "[S]\r\nk=0\r\n") << c.name;
    }
    // Without a machine, a host path that is a link is refused with the same reason.
    const vidsyn_test::ToolRun host =
        RunToolMerged("profile put '" + (machine.path() / kAdjustIni).string() + "' S k 1");
    EXPECT_NE(host.out.find("(it is a symbolic link"), std::string::npos) << host.out;
}

// Values that cannot be used are errors that name them, and nothing is written: a lock
// timeout that is no number of seconds in the range, an empty machine folder's name, a DOS
// path without a machine (which would be a host file of that literal name).
TEST_F(WriteCommands, UnusableValuesAreRefusedByName) {
    const std::string before = machine.Read(kAdjustIni);
    const std::string put = std::string("profile put ") + kAdjustDos + " S k 1";
    struct Case {
        std::string line;
        int status;
        const char* says;
    };
    std::vector<Case> cases;
    for (const char* value : {"abc", "-1", "nan", "1e400", "inf", "20000000", "0x10"})
        cases.push_back({std::string("VIDSYN_LOCK_TIMEOUT=") + value + " vidsyn " + Tool(put), 1,
                         "is not a number of seconds from 0 to 10000000"});
    cases.push_back({"vidsyn --machine '' " + put, 2, "--machine '' names no folder"});
    cases.push_back({"vidsyn " + put, 1, "a DOS path, but no machine folder is given"});
    const vidsyn_test::MachineFolder working;
    for (Case& c : cases) {
        const std::size_t at = c.line.find("vidsyn ");
        c.line.replace(at, 6, vidsyn_test::ShellQuote(vidsyn_test::ProgramPath("vidsyn")));
        const vidsyn_test::ToolRun run = vidsyn_test::RunShell(
            "cd " + vidsyn_test::ShellQuote(working.path().string()) + " && " + c.line,
            vidsyn_test::ErrorOutput::kMerged);
        EXPECT_EQ(run.status, c.status) << c.line << "\n" << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << c.line << "\n" << run.out;
    }
    EXPECT_EQ(machine.Read(kAdjustIni), before);
    EXPECT_FALSE(fs::exists(working.path() / "C:\\WINDOWS\\TAVK\\TIMING\\ADJUST.INI"));
}

// The restart's lock file takes the holder's process id: under a file size limit of 0 that
// write fails, and the restart goes on, instead of being ended by SIGXFSZ.
TEST_F(WriteCommands, RestartUnderAFileSizeLimitIsNotEndedBySignal) {
    machine.Write("C/WINDOWS/WININIT.INI", "[rename]\r\nNUL=C:\\WINDOWS\\GONE.TXT\r\n");
    machine.Write("C/WINDOWS/GONE.TXT", "x");
    fs::remove(machine.path() / simpc::kWriteLockFileName);
    const vidsyn_test::ToolRun run = vidsyn_test::RunShell(
        "ulimit -f 0; " + vidsyn_test::ProgramPath("vidsyn") + " " + Tool("machine restart"),
        vidsyn_test::ErrorOutput::kMerged);
    EXPECT_NE(run.status, 128 + SIGXFSZ) << run.out;
    EXPECT_NE(run.out.find("WININIT.RUN: cannot be written"), std::string::npos) << run.out;
    EXPECT_EQ(machine.Read("C/WINDOWS/GONE.TXT"), "x");
}

// A file size limit stops the write of the new copy: the writer reports it and leaves the old
// file and no temporary one, rather than being ended by the limit's signal halfway.
TEST_F(WriteCommands, FileSizeLimitFailsTheWriteAndKeepsTheFile) {
    const std::string monitor = "C/WINDOWS/TAVK/TIMING/MONITOR.INI";
    const std::string before = machine.Read(monitor);
    ASSERT_GT(before.size(), 1024u);
    const vidsyn_test::ToolRun run = vidsyn_test::RunVidsyn(
        Tool("profile put 'C:\\WINDOWS\\TAVK\\TIMING\\MONITOR.INI' MONITOR K v"), "",
        "ulimit -f 1; ");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("the file is unchanged"), std::string::npos) << run.err;
    EXPECT_EQ(machine.Read(monitor), before);
    EXPECT_FALSE(fs::exists(machine.path() / "C/WINDOWS/TAVK/TIMING/MONITOR.TMP"));
}

// A refused path is told, also when a default is printed in place of the value.
TEST_F(WriteCommands, GetOfARefusedPathSaysSo) {
    struct Case {
        const char* options;
        int status;
        const char* printed;
    };
    const Case cases[] = {
        {"", 1, nullptr},
        {" --default dflt", 0, "dflt\n"},
    };
    for (const char* path : {"'C:\\WINDOWS\\NUL'", "'Q:\\NO.INI'"}) {
        for (const Case& c : cases) {
            const std::string arguments = std::string("profile get ") + path + " S k" + c.options;
            const vidsyn_test::ToolRun run = RunToolMerged(Tool(arguments));
            EXPECT_EQ(run.status, c.status) << arguments << "\n" << run.out;
            EXPECT_NE(run.out.find("the path is refused"), std::string::npos) << arguments << "\n"
                                                                              << run.out;
            if (c.printed) {
                EXPECT_NE(run.out.find(c.printed), std::string::npos) << run.out;
            }
        }
    }
}

// Many profile writes and adjustment stores into the same ADJUST.INI at once: each holds the
// folder's write lock for its write, so every one of them is in the file afterwards.
TEST_F(WriteCommands, ConcurrentWritersLoseNothing) {
    constexpr int kPuts = 24;
    const std::string tool = vidsyn_test::ProgramPath("vidsyn") + " ";
    std::string script;
    for (int i = 0; i < kPuts; ++i) {
        script +=
            tool +
            Tool(std::string("profile put ") + kAdjustDos + " 'card1 & M" + std::to_string(i % 3) +
                 "' k" + std::to_string(i) + " " + std::to_string(i)) +
            " &\n";
        if (i % 6 == 0) script += tool + Tool(kStore) + " &\n";
    }
    script += "wait\n";
    const std::string file = (machine.path() / "writers.sh").string();
    machine.Write("writers.sh", script);
    ASSERT_EQ(vidsyn_test::RunShell("bash " + vidsyn_test::ShellQuote(file) + " >/dev/null",
                                    vidsyn_test::ErrorOutput::kMerged)
                  .status,
              0);
    const std::string adjust = machine.Read(kAdjustIni);
    for (int i = 0; i < kPuts; ++i)
        EXPECT_NE(adjust.find("k" + std::to_string(i) + "=" + std::to_string(i) + "\r\n"),
                  std::string::npos)
            << "k" << i << " lost:\n"
            << adjust;
    EXPECT_NE(adjust.find("640,480,8=0,0,-10,0"), std::string::npos) << adjust;
    EXPECT_FALSE(machine.Exists("C/WINDOWS/TAVK/TIMING/ADJUST.TMP"));
}

// Every file of a folder with its content, the lock files left out.
std::map<std::string, std::string> Snapshot(const vidsyn_test::MachineFolder& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
        const std::string relative = fs::relative(entry.path(), folder.path()).string();
        if (entry.is_regular_file() && relative != simpc::kWriteLockFileName &&
            relative != "installer.lock")
            files[relative] = folder.Read(relative);
    }
    return files;
}

// A writer stopped while it holds the folder's write lock (the test itself holds it here)
// keeps every other writer out, but not for ever: each one says after a moment which lock it
// waits for and which process holds it, then gives up when VIDSYN_LOCK_TIMEOUT has passed,
// exits 1 and writes nothing. The writers wait at once, so the test waits only once.
TEST_F(WriteCommands, WritersGiveUpOnALockHeldTooLong) {
    machine.MakeFolder("C/WINDOWS/SYSTEM");
    machine.Write("A/VSYNCTL.DLL", "new library");
    machine.Write("C/WINDOWS/WININIT.INI",
                  "[rename]\r\nC:\\WINDOWS\\OLD.TXT=C:\\WINDOWS\\NEW.TXT\r\n");
    machine.Write("C/WINDOWS/NEW.TXT", "new");
    machine.Write(kAdjustIni, "[S]\r\nk=0\r\n");
    const std::string tool = vidsyn_test::ProgramPath("vidsyn") + " " + Tool("");
    const std::string edid =
        vidsyn_test::ShellQuote(VIDSYN_SOURCE_DIR "/tests/data/edid/two-detailed.bin");
    struct Case {
        const char* name;
        std::string command;
        const char* says;  // the writer's own words on giving up
    };
    const Case cases[] = {
        {"profile put", tool + "profile put " + kAdjustDos + " S k 1", "; nothing was written"},
        {"adjust end --store", tool + kStore,
         "nothing was stored, and the adjustment is still open"},
        {"monitor import --install", tool + "monitor import --install " + edid,
         "; nothing was written"},
        {"installer",
         vidsyn_test::ProgramPath("vidsyn-installer") + " " + Tool("--press install </dev/null"),
         "Could not create windows setup instructions."},
        {"machine restart", tool + "machine restart", "; nothing was carried out"},
    };
    const auto before = Snapshot(machine);
    const std::string lock_file = (machine.path() / simpc::kWriteLockFileName).string();
    const std::string holder = "held by process " + std::to_string(::getpid());
    std::string script = "export VIDSYN_LOCK_TIMEOUT=1.2\n";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        script += "(" + cases[i].command + " >out" + std::to_string(i) + " 2>&1; echo $? >status" +
                  std::to_string(i) + ") &\n";
    script += "wait\n";
    const vidsyn_test::MachineFolder scratch;
    scratch.Write("writers.sh", script);
    {
        const simpc::FolderLock lock(machine.path(), simpc::kWriteLockFileName, /*wait=*/false);
        ASSERT_TRUE(lock.held());
        ASSERT_EQ(vidsyn_test::RunShell("cd " + vidsyn_test::ShellQuote(scratch.path().string()) +
                                        " && bash writers.sh")
                      .status,
                  0);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string out = scratch.Read("out" + std::to_string(i));
        EXPECT_EQ(scratch.Read("status" + std::to_string(i)), "1\n") << c.name << "\n" << out;
        EXPECT_NE(out.find("waiting for " + lock_file + ", " + holder +
                           " (another program writing into the machine folder); giving up "
                           "after 1.2 s (VIDSYN_LOCK_TIMEOUT=1.2)\n"),
                  std::string::npos)
            << c.name << "\n"
            << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.name << "\n" << out;
        EXPECT_NE(out.find(lock_file + " is " + holder + " (waited 1.2 s; "), std::string::npos)
            << c.name << "\n"
            << out;
    }
    // The installer copies the new library before it writes its WININIT.INI entry.
    auto after = Snapshot(machine);
    after.erase("C/WINDOWS/SYSTEM/VSYNCTL.001");
    EXPECT_EQ(after, before);
    // The lock file stays, without a holder's id once the holder is gone.
    EXPECT_EQ(machine.Read(simpc::kWriteLockFileName), "");
}

// The platform of a console that notes, at each open of ADJUST.INI, whether the machine
// folder's write lock was held then.
class LockWatch : public vidsyn_test::FaultPlatform {
  public:
    LockWatch(vidsyn::SystemServices& inner, fs::path folder)
        : FaultPlatform(inner), folder_(std::move(folder)) {}
    vidsyn::HFILE Lopen(const char* path, std::uint16_t mode) override {
        if (watching && std::string(path).ends_with("ADJUST.INI")) {
            const simpc::FolderLock probe(folder_, simpc::kWriteLockFileName, /*wait=*/false);
            ++(probe.held() ? opened_unlocked : opened_locked);
        }
        return FaultPlatform::Lopen(path, mode);
    }
    bool watching = false;
    int opened_locked = 0, opened_unlocked = 0;

  private:
    fs::path folder_;
};

// A store reads its line back for the report before it lets the lock go: a writer that
// comes after it can change ADJUST.INI only once the report is taken.
TEST_F(WriteCommands, StoreReadsItsLineBackUnderTheLock) {
    auto pc = machine.Load();
    ASSERT_TRUE(pc);
    LockWatch watch(*pc, machine.path());
    vidsyn::service::LoadGlobalLibrary({&watch, pc.get()}, pc.get());
    DriverResources resources = {};
    resources.mmio_selector = pc->config().mmio_selector;
    VIDSYN(VIDSYN_SET_RESOURCES, 0, &resources);
    std::ostringstream out;
    vidsyn_tool::Console console(*pc, vidsyn::service::GlobalLibrary(), out, false);
    ASSERT_EQ(console.RunAll(vidsyn_tool::SplitChain({"set", "640x480x8", "+", "adjust", "begin",
                                                      "+", "adjust", "set", "hpos", "60"})),
              0)
        << out.str();
    watch.watching = true;
    EXPECT_EQ(console.RunAll({{"adjust", "end", "--store"}}), 0) << out.str();
    watch.watching = false;
    vidsyn::service::GlobalLibrary().platform = nullptr;
    EXPECT_NE(out.str().find("ADJUST.INI now holds [card1 & Example 17 inch monitor] "
                             "640,480,8=0,0,-10,0"),
              std::string::npos)
        << out.str();
    EXPECT_GE(watch.opened_locked, 2) << "the store's own read, and the read-back";
    EXPECT_EQ(watch.opened_unlocked, 0);
}

}  // namespace

// "machine new" makes a folder the library runs on and the writers can write, also from an
// example whose files are read-only (as an installed one may be); it never writes over a
// folder that is there.
TEST_F(WriteCommands, MachineNewMakesAWritableCopyAndKeepsAnExistingFolder) {
    const vidsyn_test::MachineFolder scratch;
    const fs::path mine = scratch.path() / "mine";
    const vidsyn_test::ToolRun made = RunToolMerged("machine new '" + mine.string() + "'");
    ASSERT_EQ(made.status, 0) << made.out;
    EXPECT_EQ(RunToolMerged("--machine '" + mine.string() + "' modes").status, 0);

    machine.Write(kAdjustIni, "[card1 & Example 17 inch monitor]\r\n");
    MakeReadOnly(kAdjustIni);
    MakeReadOnly("machine.ini");
    const fs::path copy = scratch.path() / "copy";
    std::ostringstream out, err;
    ASSERT_EQ(vidsyn_tool::MakeMachineFolder(machine.path(), copy, false, out, err), 0)
        << err.str();
    EXPECT_EQ(RunToolMerged("--machine '" + copy.string() + "' " + kStore).status, 0);
    std::ifstream adjust(copy / kAdjustIni);
    const std::string stored{std::istreambuf_iterator<char>(adjust), {}};
    EXPECT_NE(stored.find("640,480,8="), std::string::npos) << stored;

    const vidsyn_test::ToolRun again = RunToolMerged("machine new '" + copy.string() + "'");
    EXPECT_EQ(again.status, 1) << again.out;
    EXPECT_NE(again.out.find("already exists"), std::string::npos) << again.out;
    EXPECT_TRUE(fs::exists(copy / kAdjustIni));
}

// A "machine new" that fails partway (the file size limit here, as a full disk or a kill)
// leaves no DIR and nothing beside it, and the next run makes the folder.
TEST_F(WriteCommands, MachineNewThatFailsLeavesNoFolderAndTheRetryWorks) {
    const vidsyn_test::MachineFolder scratch;
    const fs::path mine = scratch.path() / "mine";
    const std::string command = "machine new '" + mine.string() + "'";
    const vidsyn_test::ToolRun limited = vidsyn_test::RunVidsyn(command, "", "ulimit -f 1; ");
    EXPECT_EQ(limited.status, 1) << limited.err;
    EXPECT_NE(limited.err.find("File too large"), std::string::npos) << limited.err;
    auto names = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(scratch.path()))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"C", "machine.ini"}));
    // What a killed run leaves under the building name is no obstacle either.
    fs::create_directories(scratch.path() / ".mine.new" / "C");
    const vidsyn_test::ToolRun made = RunToolMerged(command);
    ASSERT_EQ(made.status, 0) << made.out;
    EXPECT_EQ(names(), (std::vector<std::string>{"C", "machine.ini", "mine"}));
    EXPECT_EQ(RunToolMerged("--machine '" + mine.string() + "' modes").status, 0);
}
