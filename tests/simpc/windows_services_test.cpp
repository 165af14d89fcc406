// The simulated Windows: SYSTEM.INI, the Windows directory, modules and virtual devices.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/machine_folder.h"

namespace {
using namespace vidsyn;
using vidsyn_test::MachineFolder;

// Checks the Windows services of the simulated PC against files written into a temporary machine
// folder. A test writes the INI files it needs, loads the folder and calls the services on the
// machine it gets back. Results feed later calls: a module handle gives a procedure address, and a
// device number gives an entry point, which the call functions then take. After a change to
// machine.ini the folder is loaded again, and the change is checked on that new machine.
TEST(WindowsServicesTest, SystemIniIsReadFromTheWindowsDirectory) {
    MachineFolder folder;
    // The file is written in lower case and asked for as SYSTEM.INI, so the lookup has to ignore
    // case even on a host whose file names are case-sensitive.
    folder.Write("C/WINDOWS/system.ini",
                 "[boot]\nshell=progman.exe\n[XBOOT.Description]\ntavkpath=C:\\TAVK\n"
                 "install_ini=C:\\TAVK\\INSTALL.INI\n");
    auto pc = folder.Load();
    char buffer[64];
    // Section and key also differ in case from the file. The 7 is the length of C:\TAVK without
    // its terminator.
    EXPECT_EQ(
        pc->GetPrivateProfileString("xboot.description", "TAVKPATH", "", buffer, 64, "SYSTEM.INI"),
        7);
    EXPECT_STREQ(buffer, "C:\\TAVK");
    EXPECT_EQ(pc->GetPrivateProfileString("boot", "missing", "dflt", buffer, 64, "SYSTEM.INI"), 4);
    EXPECT_STREQ(buffer, "dflt");
    // A size of 5 leaves room for four characters and the terminator, and the result counts only
    // the four.
    EXPECT_EQ(pc->GetPrivateProfileString("boot", "shell", "", buffer, 5, "SYSTEM.INI"), 4);
    EXPECT_STREQ(buffer, "prog");  // cut to the buffer and terminated
    // A null key asks for the key names of the section, each with its own terminator: 8 + 1 for
    // tavkpath and 11 + 1 for install_ini give 21. The extra zero that closes the list is not
    // counted.
    EXPECT_EQ(
        pc->GetPrivateProfileString("XBOOT.DESCRIPTION", nullptr, "", buffer, 64, "SYSTEM.INI"),
        21);
    // The explicit length of 22 takes in the closing zero; a plain string comparison would stop
    // after the first name.
    EXPECT_EQ(std::string(buffer, 22), std::string("tavkpath\0install_ini\0\0", 22));
    // No WIN.INI was written, so the default comes back with its length of 4.
    EXPECT_EQ(pc->GetPrivateProfileString("boot", "shell", "none", buffer, 64, "WIN.INI"), 4);
}

// Windows' own rules for reading an INI file (what Wine answers to the same file).
TEST(WindowsServicesTest, SystemIniFollowsTheRulesOfWindows) {
    MachineFolder folder;
    folder.Write("C/WINDOWS/SYSTEM.INI",
                 "[boot]\r\n  spaced   =   blanks around   \r\ncommented=value ; a comment\r\n"
                 "double=\"in quotes\"\r\nsingle='in quotes'\r\nhalf=\"one quote\r\n"
                 "twice=first\r\ntwice=second\r\nbare word\r\n; comment=no\r\n"
                 "[ spaced section ]\r\ninside=yes\r\n[BOOT]\r\nagain=second section\r\n");
    auto pc = folder.Load();
    struct Case {
        const char* section;
        const char* key;
        const char* default_text;
        const char* expected;
    };
    // A default loses its trailing blanks as well, a quote without a partner stays in the value,
    // and the first of two equal keys wins.
    const Case cases[] = {
        {"boot", "spaced", "", "blanks around"},
        {"boot", "commented", "", "value ; a comment"},  // nothing after a value is a comment
        {"boot", "double", "", "in quotes"},
        {"boot", "single", "", "in quotes"},
        {"boot", "half", "", "\"one quote"},
        {"boot", "twice", "", "first"},
        {"boot", "bare word", "dflt", "dflt"},
        {"boot", "; comment", "dflt", "dflt"},
        {"spaced section", "inside", "", "yes"},
        {"boot", "again", "dflt", "dflt"},  // only the first [boot] is read
        {"boot", "missing", "dflt  ", "dflt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        char buffer[64];
        const std::int16_t length =
            pc->GetPrivateProfileString(c.section, c.key, c.default_text, buffer, 64, "SYSTEM.INI");
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(length, static_cast<std::int16_t>(std::strlen(c.expected)));
    }
    // The list keeps both entries of twice but drops the bare word and the comment line. The names
    // take 48 bytes with their terminators; the literal's own final zero is the 49th, which is why
    // keys + 1 bytes are compared with sizeof.
    constexpr char kKeys[] = "spaced\0commented\0double\0single\0half\0twice\0twice\0";
    // Sections are listed as spelled, without the blanks inside the brackets. The second BOOT is
    // listed although its keys are not read: 5 + 15 + 5 gives 25.
    constexpr char kSections[] = "boot\0spaced section\0BOOT\0";
    char list[128];
    const std::int16_t keys =
        pc->GetPrivateProfileString("boot", nullptr, "", list, sizeof list, "SYSTEM.INI");
    EXPECT_EQ(std::string(list, keys + 1), std::string(kKeys, sizeof kKeys));
    const std::int16_t sections =
        pc->GetPrivateProfileString(nullptr, nullptr, "", list, sizeof list, "SYSTEM.INI");
    EXPECT_EQ(std::string(list, sections + 1), std::string(kSections, sizeof kSections));
}

TEST(WindowsServicesTest, WindowsDirectoryAndVersion) {
    MachineFolder folder;
    auto pc = folder.Load();
    char buffer[16];
    EXPECT_EQ(pc->GetWindowsDirectory(buffer, 10), 11);  // too small: the size needed
    // C:\WINDOWS has 10 characters, so 11 bytes just hold it with the terminator. On success the
    // result leaves the terminator out, while the size reported above includes it.
    EXPECT_EQ(pc->GetWindowsDirectory(buffer, 11), 10);
    EXPECT_STREQ(buffer, "C:\\WINDOWS");
    // The low byte is the major version and the next byte the minor one: 3 and 0x5F = 95, the 3.95
    // that Windows 95 reports to 16-bit programs.
    EXPECT_EQ(pc->GetVersion() & 0xFFFF, 0x5F03u);
}

TEST(WindowsServicesTest, HardwareDetectionLibrary) {
    MachineFolder folder;
    folder.Write("machine.ini", "[card]\nid=0x0301\ntext=Card text\n");
    auto pc = folder.Load();
    const HMODULE module = pc->LoadLibrary("TAVKHW.DLL");
    // A handle at or below the limit means that the load failed, so the test stops here instead of
    // using it.
    ASSERT_GT(module, kModuleLoadLimit);
    const FarProc proc = pc->GetProcAddress(module, "hw_detect");
    ASSERT_NE(proc, 0u);
    EXPECT_EQ(pc->GetProcAddress(module, "other"), 0u);
    EXPECT_EQ(pc->GetProcAddress(module, "HW_DETECT"), 0u);  // export names match exactly
    EXPECT_EQ(pc->GetProcAddress(pc->GetModuleHandle("user"), "postmessage"), 0u);
    // Function 4 answers with the id of the [card] section, and function 7 below copies its text
    // into the buffer.
    EXPECT_EQ(pc->CallHwDetect(proc, 4, 1, 0, 0, nullptr), 0x0301);
    char text[82];
    // The filler holds no zero byte, so the comparison passes only if the call writes the
    // terminator too.
    std::memset(text, 0xCC, sizeof text);
    pc->CallHwDetect(proc, 7, 1, 0, 0, text);
    EXPECT_STREQ(text, "Card text");
    pc->FreeLibrary(module);
    EXPECT_EQ(pc->loaded_module_count(), 0);
    // The address was valid before FreeLibrary; now the same call gives 0xFFFF instead of the id
    // 0x0301.
    EXPECT_EQ(pc->CallHwDetect(proc, 4, 1, 0, 0, nullptr), 0xFFFF);  // freed

    folder.Write("machine.ini", "[card]\ndetect=no\n");
    EXPECT_LE(folder.Load()->LoadLibrary("tavkhw.dll"), kModuleLoadLimit);
}

TEST(WindowsServicesTest, PostedMessagesAreRecordedInOrder) {
    MachineFolder folder;
    auto pc = folder.Load();
    const HMODULE user = pc->GetModuleHandle("USER");
    ASSERT_NE(user, 0);
    const FarProc post = pc->GetProcAddress(user, "PostMessage");
    ASSERT_NE(post, 0u);
    EXPECT_EQ(pc->CallPostMessage(post, 0x10, 0x400, 1, 0x12345678), 1);
    EXPECT_EQ(pc->CallPostMessage(post, 0x20, 0x401, 2, 0), 1);
    // A fatal check, because the two lines after it index the list.
    ASSERT_EQ(pc->posted_messages().size(), 2u);
    EXPECT_EQ(pc->posted_messages()[0].long_param, 0x12345678u);
    EXPECT_EQ(pc->posted_messages()[1].window, 0x20);

    folder.Write("machine.ini", "[user]\npostmessage=no\n");
    // The assignment destroys the first machine, so the module handle is asked for again on the
    // new one.
    pc = folder.Load();
    EXPECT_EQ(pc->GetProcAddress(pc->GetModuleHandle("USER"), "PostMessage"), 0u);
}

TEST(WindowsServicesTest, DisplayDeviceAndConfigurationManager) {
    MachineFolder folder;
    folder.Write("machine.ini",
                 "[display]\nflags=0x0080\nadapter=5\nmonitor=6\n[devnodes]\n6=MONITOR\\X\\0001\n");
    auto pc = folder.Load();
    const std::uint32_t vdd = pc->GetVxdEntryPoint(kVxdDisplay);
    ASSERT_NE(vdd, 0u);
    std::uint8_t info[50];
    // With the filler in place, the zero expected in byte 10 shows that the call wrote there.
    std::memset(info, 0xCC, sizeof info);
    // The caller gives the size of the block in its first two bytes, low byte first, and again in
    // ecx.
    info[0] = 50;
    info[1] = 0;
    VxdRegisters regs;
    regs.eax = VDD_GET_DISPLAY_CONFIG;
    regs.ebx = pc->GetCurrentVmId();
    regs.ecx = 50;
    regs.es_di = info;
    pc->CallVxd(vdd, regs);
    // Words are put together from bytes, low byte first, so the check does not depend on the
    // host's byte order or alignment.
    EXPECT_EQ(info[0] | info[1] << 8, 50);
    EXPECT_EQ(info[2] | info[3] << 8, 0x80);
    EXPECT_EQ(info[4], 5);
    EXPECT_EQ(info[44], 6);
    EXPECT_EQ(info[10], 0);

    const std::uint32_t cm = pc->GetVxdEntryPoint(kVxdConfigManager);
    char id[194];
    // The devnode 6 that [display] names as the monitor is the key looked up in [devnodes]; 0
    // means success.
    EXPECT_EQ(pc->CallConfigManager(cm, CM_GET_DEVICE_ID, 6, id, sizeof id, 0), 0);
    EXPECT_STREQ(id, "MONITOR\\X\\0001");
    EXPECT_NE(pc->CallConfigManager(cm, CM_GET_DEVICE_ID, 5, id, sizeof id, 0), 0);  // missing
    // The identifier has 14 characters and needs 15 bytes, so a length of 5 must be refused.
    EXPECT_NE(pc->CallConfigManager(cm, CM_GET_DEVICE_ID, 6, id, 5, 0), 0);          // does not fit

    folder.Write("machine.ini", "[display]\ndevice=no\n");
    EXPECT_EQ(folder.Load()->GetVxdEntryPoint(kVxdDisplay), 0u);
}

}  // namespace
