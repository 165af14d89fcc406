// Loading a machine folder: every section of machine.ini, and what a malformed one reports.
#include "tests/support/machine_folder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
using vidsyn_test::MachineFolder;

// A new MachineFolder already holds a machine.ini. Other tests lean on these defaults: the trace
// tests need a card with retrace and a usable selector, and the command test needs adapter devnode
// 1.
TEST(MachineFolderTest, EmptyMachineIniGivesTheDefaults) {
    MachineFolder folder;
    auto pc = folder.Load();
    ASSERT_TRUE(pc);
    const simpc::MachineConfig& c = pc->config();
    // The low word holds the major version in its low byte and the minor in its high byte: 0x5F03
    // is 3 and 95, so 3.95. The high word 0x0700 is the DOS version, 7.00.
    EXPECT_EQ(c.VersionCode(), 0x07005F03u);
    EXPECT_EQ(c.windows_directory, "C:\\WINDOWS");
    EXPECT_TRUE(c.card_detect);
    EXPECT_EQ(c.card_id, 0x021A);
    EXPECT_EQ(c.card_memory_mib, 4u);
    // Just the rule is checked, not the number: 0 is no valid selector, and machine.ini may not
    // set it either.
    EXPECT_NE(c.mmio_selector, 0);
    EXPECT_TRUE(c.card_retrace);
    EXPECT_FALSE(c.bios_signature);
    EXPECT_TRUE(c.display_device);
    EXPECT_EQ(c.display_flags, 0);
    EXPECT_EQ(c.adapter_devnode, 1u);
    EXPECT_EQ(c.monitor_devnode, 2u);
    // The adapter and monitor numbers have defaults even though no devnode is listed, so code that
    // looks one up must expect to find no path.
    EXPECT_TRUE(c.devnodes.empty());
    EXPECT_TRUE(c.user_postmessage);
}

// Values are chosen to differ from the defaults checked above, such as memory 2 against 4, so that
// a key which is silently ignored makes the test fail.
TEST(MachineFolderTest, EverySectionIsRead) {
    MachineFolder folder;
    // Drive D: is the folder D of the machine folder. The Windows directory must exist there
    // before loading, or the load reports an error.
    folder.MakeFolder("D/WIN31");
    // The text mixes CRLF with LF line ends and writes [Windows] and Detect with capitals, so line
    // ends and the case of names must not matter.
    folder.Write("machine.ini",
                 "; a Windows 3.1 machine\r\n"
                 "[Windows]\r\nversion=3.1\r\ndirectory=D:\\WIN31\r\n"
                 "[card]\nDetect=no\nid=0x1234\ntext=Some card ; a comment\nmemory=2\n"
                 "selector=0x1237\nretrace=no\n"
                 "[bios]\nsignature=yes\n"
                 "[display]\ndevice=no\nflags=0x0080\nadapter=7\nmonitor=9\n"
                 "[devnodes]\n7=ROOT\\DISPLAY\\0000\n9=MONITOR\\EXAMPLE\\0001\n"
                 "[user]\npostmessage=no\n");
    auto pc = folder.Load();
    ASSERT_TRUE(pc);
    const simpc::MachineConfig& c = pc->config();
    // Version 3.1 means 3.10: the minor byte is 0x0A, which is 10 and not 1. The high word 0x0616
    // stands for DOS 6.22.
    EXPECT_EQ(c.VersionCode(), 0x06160A03u);
    EXPECT_EQ(c.windows_directory, "D:\\WIN31");
    EXPECT_FALSE(c.card_detect);
    EXPECT_EQ(c.card_id, 0x1234);
    // The comment after the semicolon is cut off together with the space before it.
    EXPECT_EQ(c.card_text, "Some card");
    EXPECT_EQ(c.card_memory_mib, 2u);
    EXPECT_EQ(c.mmio_selector, 0x1237);
    EXPECT_FALSE(c.card_retrace);
    EXPECT_TRUE(c.bios_signature);
    EXPECT_FALSE(c.display_device);
    EXPECT_EQ(c.display_flags, 0x80);
    EXPECT_EQ(c.adapter_devnode, 7u);
    EXPECT_EQ(c.monitor_devnode, 9u);
    EXPECT_EQ(c.devnodes.at(7), "ROOT\\DISPLAY\\0000");
    EXPECT_EQ(c.devnodes.at(9), "MONITOR\\EXAMPLE\\0001");
    EXPECT_FALSE(c.user_postmessage);
}

TEST(MachineFolderTest, MalformedLinesAreReportedWithFileAndLine) {
    MachineFolder folder;
    folder.Write("machine.ini",
                 "stray=1\n"       // 1
                 "[windows]\n"     // 2
                 "version=95\n"    // 3
                 "[card]\n"        // 4
                 "detect=maybe\n"  // 5
                 "id=0x10000\n"    // 6
                 "colour=red\n"    // 7
                 "text=" +
                     std::string(82, 'x') +
                     "\n"                 // 8
                     "selector=0\n"       // 9
                     "[sound]\n"          // 10
                     "volume=3\n"         // 11
                     "[devnodes]\n"       // 12
                     "one=ROOT\\X\n"      // 13
                     "[bios\n"            // 14
                     "[display]\n"        // 15
                     "flags=1\n"          // 16
                     "flags=2\n"          // 17
                     "    monitor=3\n");  // 18: indented, still a key of its own
    EXPECT_EQ(folder.LoadErrorsText(),
              "machine.ini:1: key 'stray' comes before any [section]\n"
              "machine.ini:3: version=95: expected a version such as 3.95 or 3.10\n"
              "machine.ini:5: detect=maybe: expected yes or no\n"
              "machine.ini:6: id=0x10000: expected a number from 0 to 0xFFFF\n"
              "machine.ini:7: unknown key 'colour' in [card] (its keys: detect, id, text, memory, "
              "selector, retrace)\n"
              "machine.ini:8: text=" +
                  std::string(82, 'x') +
                  ": expected a text of at most 81 characters\n"
                  "machine.ini:9: selector=0: expected a selector from 1 to 0xFFFF\n"
                  "machine.ini:10: unknown section [sound]\n"
                  "machine.ini:13: devnode 'one' is not a number\n"
                  "machine.ini:14: expected [section], key=value or a ; comment\n"
                  "machine.ini:17: key 'flags' appears twice in [display]\n");
}

// A value is read to the end of its line: a NUL byte does not end it, nor does anything
// after a number make it that number.
TEST(MachineFolderTest, ValuesAreReadToTheEndOfTheirLine) {
    using namespace std::string_literals;
    const struct {
        std::string line;
        std::string error;
    } cases[] = {
        {"memory=4\0junk"s,
         "memory=4\\x00junk: a NUL byte at column 9 (a line is read to its end, and holds text "
         "only)"},
        {"  id=0x21A\0\r"s, "id=0x21A\\x00: a NUL byte at column 11"},
        {"text=Card\0hidden"s, "text=Card\\x00hidden: a NUL byte at column 10"},
        {"memory=4junk", "memory=4junk: expected a size in MiB from 1 to 64"},
        {"memory=4 MiB", "memory=4 MiB: expected a size in MiB from 1 to 64"},
        {"id=0x21A0000", "id=0x21A0000: expected a number from 0 to 0xFFFF"},
        {"selector=0xA7;", "selector=0xA7;: expected a selector from 1 to 0xFFFF"},
    };
    for (const auto& c : cases) {
        MachineFolder folder;
        folder.Write("machine.ini", "[card]\n" + c.line + "\n");
        const std::string text = folder.LoadErrorsText();
        EXPECT_EQ(text.rfind("machine.ini:2: " + c.error, 0), 0u) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
}

// Garbage (binary bytes, overlong lines) gives a few errors and a count of the rest, with
// the bytes a terminal cannot show written as \xHH.
TEST(MachineFolderTest, GarbageGivesAFewPrintableErrors) {
    MachineFolder folder;
    std::string garbage = "[card]\n";
    // Even rounds write an unknown key with two unprintable bytes, odd rounds a line of 300
    // characters, so each of the 500 lines is an error.
    for (int i = 0; i < 500; ++i)
        garbage += (i % 2 ? std::string(300, 'x') : "k\x01\xFE" + std::to_string(i) + "=1") + "\n";
    folder.Write("machine.ini", garbage);
    folder.Write("registry.reg", "REGEDIT4\n" + std::string(100, '\x7F') + "\n" + garbage);
    const std::string text = folder.LoadErrorsText();
    // Of the 500 errors 20 are written out, and the remaining 480 are only counted.
    EXPECT_NE(text.find("machine.ini: and 480 more errors\n"), std::string::npos) << text;
    EXPECT_NE(text.find("registry.reg: and "), std::string::npos) << text;
    EXPECT_NE(text.find("unknown key 'k\\x01\\xFE0' in [card]"), std::string::npos) << text;
    EXPECT_NE(text.find("line is longer than 197 characters"), std::string::npos) << text;
    // The check holds whether char is signed or not: a raw byte such as 0xFE is either negative
    // and below 0x20, or above 0x7F.
    for (const char c : text)
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << static_cast<int>(c);
    EXPECT_LT(std::count(text.begin(), text.end(), '\n'), 50);
}

TEST(MachineFolderTest, MissingFilesAndFoldersAreReported) {
    MachineFolder folder;
    std::filesystem::remove(folder.path() / "machine.ini");
    EXPECT_EQ(folder.LoadErrorsText(),
              "machine.ini: cannot be read: no such file (a machine folder needs one)\n");
    std::filesystem::create_directory(folder.path() / "machine.ini");
    EXPECT_EQ(folder.LoadErrorsText(),
              "machine.ini: cannot be read: is a folder (a machine folder needs one)\n");
    std::filesystem::remove(folder.path() / "machine.ini");
    folder.Write("machine.ini", "[windows]\ndirectory=C:\\WIN95\n");
    EXPECT_EQ(folder.LoadErrorsText(),
              "machine.ini: the Windows directory C:\\WIN95 does not exist on the machine's "
              "drives\n");
    folder.Write("C/WIN95", "a file");
    EXPECT_EQ(folder.LoadErrorsText(),
              "machine.ini: the Windows directory C:\\WIN95 is a file on the machine's drives, "
              "not a folder\n");
    simpc::LoadErrors errors;
    EXPECT_FALSE(simpc::SimulatedPc::Load(folder.path() / "nowhere", errors));
    ASSERT_EQ(errors.size(), 1u);
}

}  // namespace
