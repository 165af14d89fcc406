// The "profile get|put" commands of the vidsyn tool, run as a user runs them: exit codes,
// what is printed, and what the file holds afterwards.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/machine_folder.h"

namespace {

struct RunResult {
    int exit_code = -1;
    std::string output;  // standard output only
};

RunResult RunTool(const std::string& arguments) {
    const char* bin = std::getenv("VIDSYN_BIN");
    std::string command =
        std::string(bin ? bin : VIDSYN_BINARY_DIR "/bin") + "/vidsyn " + arguments + " 2>/dev/null";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 256> chunk{};
    size_t n = 0;
    while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        result.output.append(chunk.data(), n);
    int status = pclose(pipe);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

const char kProfile[] =
    "; comment\r\n"
    "[Mode]\r\n"
    "Width = 5\r\n"
    "Height=480\r\n"
    "; x\r\n"
    "\r\n"
    "Depth='8'\r\n"
    "[Other]\r\n"
    "A=1\r\n";

TEST(ProfileCommand, GetPrintsWhatTheLibraryReads) {
    vidsyn_test::MachineFolder machine;
    machine.Write("C/WINDOWS/TEST.INI", kProfile);
    const std::string tool = "--machine '" + machine.path().string() + "' profile get ";
    struct Case {
        std::string arguments;
        int exit_code;
        std::string output;
    };
    const Case cases[] = {
        {"'C:\\WINDOWS\\TEST.INI' mode height", 0, "480\n"},
        {"'c:\\windows\\test.ini' MODE Depth", 0, "8\n"},  // quotes left out
        {"'C:\\WINDOWS\\TEST.INI' Mode Width", 1, ""},     // blank before "="
        {"'C:\\WINDOWS\\TEST.INI' Mode Width --default 7", 0, "7\n"},
        {"'C:\\WINDOWS\\TEST.INI' Mode", 0, "Width = 5\nHeight=480\nDepth=8\n"},
        {"'C:\\WINDOWS\\TEST.INI' Missing", 1, ""},
        {"'C:\\WINDOWS\\NONE.INI' Mode Height", 1, ""},
        {"'C:\\..\\..\\TEST.INI' Mode Height", 1, ""},  // leaves the machine
        {"", 2, ""},                                    // usage error
    };
    for (const Case& c : cases) {
        RunResult result = RunTool(tool + c.arguments);
        EXPECT_EQ(result.exit_code, c.exit_code) << c.arguments;
        EXPECT_EQ(result.output, c.output) << c.arguments;
    }
}

TEST(ProfileCommand, PutWritesThroughTheLibraryOnHostFiles) {
    vidsyn_test::MachineFolder scratch;
    scratch.Write("adjust.ini", "[Other]\r\nA=1\r\n");
    const std::string file =
        std::string("'").append((scratch.path() / "adjust.ini").string()).append("'");
    EXPECT_EQ(RunTool("profile put " + file + " 'card1 & VGA' 640,480,8 2,-1,0,0").exit_code, 0);
    EXPECT_EQ(scratch.Read("adjust.ini"),
              "[Other]\r\nA=1\r\n\r\n[card1 & VGA]\r\n640,480,8=2,-1,0,0");
    RunResult read = RunTool("profile get " + file + " 'CARD1 & vga' 640,480,8");
    EXPECT_EQ(read.exit_code, 0);
    EXPECT_EQ(read.output, "2,-1,0,0\n");
    EXPECT_EQ(RunTool("profile put " + file + " S K").exit_code, 2);  // VALUE missing
}

}  // namespace
