// The commands that write into a machine folder, run as a user runs them: a write that fails
// says so and exits 1, and writers running at once are serialized so that none is lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/machine_folder.h"
#include "tests/support/tool_run.h"

namespace {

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

}  // namespace
