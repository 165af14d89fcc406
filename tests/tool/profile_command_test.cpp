// The "profile get|put" commands of the vidsyn tool, run as a user runs them: exit codes,
// what is printed, and what the file holds afterwards.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/machine_folder.h"
#include "tests/support/tool_run.h"

namespace {

using vidsyn_test::RunVidsyn;

// Holds the shapes the cases below depend on: a key with a blank before its equals sign, a quoted
// value, a comment and an empty line between keys, and a second section that must end the listing
// of the first.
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
    // Single quotes keep the shell from taking the backslashes of the DOS paths. Width shows two
    // views of one line: looked up as a key it is not found, which gives exit 1 or the default 7,
    // yet the section listing still prints it as written.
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
        const vidsyn_test::ToolRun result = RunVidsyn(tool + c.arguments);
        EXPECT_EQ(result.status, c.exit_code) << c.arguments;
        EXPECT_EQ(result.out, c.output) << c.arguments;
    }
}

TEST(ProfileCommand, PutWritesThroughTheLibraryOnHostFiles) {
    vidsyn_test::MachineFolder scratch;
    scratch.Write("adjust.ini", "[Other]\r\nA=1\r\n");
    const std::string file =
        std::string("'").append((scratch.path() / "adjust.ini").string()).append("'");
    EXPECT_EQ(RunVidsyn("profile put " + file + " 'card1 & VGA' 640,480,8 2,-1,0,0").status, 0);
    // The new section follows a blank line and the last line gets no line end, while the text that
    // was there stays as it was.
    EXPECT_EQ(scratch.Read("adjust.ini"),
              "[Other]\r\nA=1\r\n\r\n[card1 & VGA]\r\n640,480,8=2,-1,0,0");
    // Reading back in another letter case shows that section names match without regard to case.
    const vidsyn_test::ToolRun read = RunVidsyn("profile get " + file + " 'CARD1 & vga' 640,480,8");
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.out, "2,-1,0,0\n");
    EXPECT_EQ(RunVidsyn("profile put " + file + " S K").status, 2);  // VALUE missing
}

}  // namespace
