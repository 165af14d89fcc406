// The simulated registry: registry.reg, the KERNEL functions on it, and its printout.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/machine_folder.h"

namespace {
using namespace vidsyn;
using vidsyn_test::MachineFolder;

// A doubled backslash in key names is C++ escaping only, but the four in the Driver value put two
// in the file, which the registry format reads as one. The spelling of the names matters, since
// tests expect it back from PathOf and Dump, and one test compares the file with this text byte
// for byte.
const char kRegistry[] =
    "REGEDIT4\r\n"
    "\r\n"
    "; the monitor\r\n"
    "[HKEY_LOCAL_MACHINE\\Enum\\MONITOR\\EXAMPLE\\0001]\r\n"
    "\"DeviceDesc\"=\"Example 17 inch monitor\"\r\n"
    "\"Driver\"=\"MONITOR\\\\0000\"\r\n"
    "[HKEY_LOCAL_MACHINE\\hardware\\tavk]\r\n"
    "@=\"default\"\r\n"
    "\"TVNorm\"=\"1\"\r\n";

class RegistryTest : public ::testing::Test {
  protected:
    // The registry is read while the folder loads, so registry.reg must be written first.
    void SetUp() override {
        folder.Write("registry.reg", kRegistry);
        pc = folder.Load();
    }
    MachineFolder folder;
    // Declared after folder, so it is destroyed before the folder it was loaded from and saves to.
    std::unique_ptr<simpc::SimulatedPc> pc;
};

TEST_F(RegistryTest, KeysAndValuesAreFoundWhateverTheirCase) {
    HKEY key = 0;
    ASSERT_EQ(pc->RegOpenKey(HKEY_LOCAL_MACHINE, "ENUM\\monitor\\example\\0001", &key),
              ERROR_SUCCESS);
    char data[40];
    // On input size is the room in the buffer, on output the length of the data including its NUL:
    // MONITOR\0000 has 12 characters, which gives 13.
    std::uint32_t size = sizeof data, type = 0;
    ASSERT_EQ(pc->RegQueryValueEx(key, "driver", nullptr, &type,
                                  reinterpret_cast<std::uint8_t*>(data), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(data, "MONITOR\\0000");  // the escaped backslash
    EXPECT_EQ(size, 13u);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(pc->RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(pc->RegCloseKey(key), ERROR_BADKEY);  // closed already

    HKEY parent = 0, child = 0;
    // No header in the file names Enum alone; it exists because a longer path runs through it.
    ASSERT_EQ(pc->RegOpenKey(HKEY_LOCAL_MACHINE, "Enum", &parent), ERROR_SUCCESS);  // a parent
    EXPECT_EQ(pc->RegOpenKey(parent, "Monitor\\Example\\0001", &child), ERROR_SUCCESS);
    EXPECT_EQ(pc->RegOpenKey(HKEY_LOCAL_MACHINE, "Enum\\PCI", &key), ERROR_BADKEY);
    // The failed open of Enum\PCI left no handle behind, so only parent and child are counted.
    EXPECT_EQ(pc->registry().open_key_count(), 2);
    pc->RegCloseKey(parent);
    pc->RegCloseKey(child);
    EXPECT_EQ(pc->registry().open_key_count(), 0);

    // A handle closed stays closed when its place is taken by the next open.
    HKEY again = 0;
    // One backslash at the start or end of a path is ignored, whereas two in a row inside it make
    // an empty name and the open fails.
    ASSERT_EQ(pc->RegOpenKey(HKEY_LOCAL_MACHINE, "\\ENUM\\MONITOR\\", &again), ERROR_SUCCESS);
    EXPECT_NE(again, parent);
    EXPECT_NE(again, child);
    // The earlier query left 13 here, so the room is set again before the next one.
    size = sizeof data;
    EXPECT_EQ(pc->RegQueryValueEx(child, "driver", nullptr, &type,
                                  reinterpret_cast<std::uint8_t*>(data), &size),
              ERROR_BADKEY);
    EXPECT_EQ(pc->RegOpenKey(again, "EXAMPLE\\\\0001", &key), ERROR_BADKEY) << "an empty name";
    EXPECT_EQ(pc->RegOpenKey(again, "example\\0001", &key), ERROR_SUCCESS);
    // The key was opened in small letters, but its path is given as the file spells it.
    EXPECT_EQ(pc->registry().PathOf(key), "Enum\\MONITOR\\EXAMPLE\\0001") << "first spelling";
}

// The filler 0xCC tells an untouched buffer from a written one. With room 1 for "1" and its NUL,
// the call copies nothing and sets size to the 2 bytes needed; for a missing value size stays as
// it was.
TEST_F(RegistryTest, QueryBufferSizes) {
    HKEY key = 0;
    ASSERT_EQ(pc->RegOpenKey(HKEY_LOCAL_MACHINE, "hardware\\tavk", &key), ERROR_SUCCESS);
    const struct {
        const char* name;
        std::uint32_t room;
        std::int32_t result;
        std::uint32_t size_after;
        const char* data;  // what the buffer holds afterwards
    } cases[] = {
        {"TVNorm", 2, ERROR_SUCCESS, 2, "1"},       // exactly the text and its NUL
        {"TVNorm", 1, ERROR_MORE_DATA, 2, "\xCC"},  // one short: nothing copied
        {"", 8, ERROR_SUCCESS, 8, "default"},       // the key's default value
        {"Missing", 8, ERROR_BADKEY, 8, "\xCC"},
    };
    for (const auto& c : cases) {
        std::uint8_t buffer[16];
        std::memset(buffer, 0xCC, sizeof buffer);
        std::uint32_t size = c.room;
        EXPECT_EQ(pc->RegQueryValueEx(key, c.name, nullptr, nullptr, buffer, &size), c.result)
            << c.name << " " << c.room;
        EXPECT_EQ(size, c.size_after) << c.name << " " << c.room;
        // Only the characters of the expected text are compared, not the NUL; in the 0xCC rows
        // that is the first byte of the buffer.
        EXPECT_EQ(std::memcmp(buffer, c.data, std::strlen(c.data)), 0) << c.name << " " << c.room;
    }
    std::uint32_t size = 0;
    // Without a buffer the call succeeds although the room is 0, so a caller can ask for the size
    // first.
    EXPECT_EQ(pc->RegQueryValueEx(key, "TVNorm", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 2u);  // no buffer: only the size
    pc->RegCloseKey(key);
}

TEST_F(RegistryTest, WritesStayInMemoryUntilSaved) {
    HKEY key = 0;
    ASSERT_EQ(pc->RegOpenKey(HKEY_LOCAL_MACHINE, "Enum\\Monitor\\Example\\0001", &key),
              ERROR_SUCCESS);
    const char text[] = "New text";
    // The length 8 leaves out the NUL, and the value must still read back as the full text.
    ASSERT_EQ(pc->RegSetValueEx(key, "devicedesc", 0, REG_SZ,
                                reinterpret_cast<const std::uint8_t*>(text), 8),  // without NUL
              ERROR_SUCCESS);
    pc->RegCloseKey(key);
    EXPECT_EQ(pc->registry().GetValue("ENUM\\MONITOR\\EXAMPLE\\0001", "DeviceDesc")->data,
              "New text");
    // Setting a value and closing its key must not touch the file; only SaveRegistry writes it.
    EXPECT_EQ(folder.Read("registry.reg"), kRegistry);
    const std::string dump = pc->registry().Dump();
    EXPECT_NE(dump.find("[HKEY_LOCAL_MACHINE\\Enum\\MONITOR\\EXAMPLE\\0001]\n"
                        "\"DeviceDesc\"=\"New text\"\n"  // the first spelling stays
                        "\"Driver\"=\"MONITOR\\\\0000\"\n"),
              std::string::npos)
        << dump;
    ASSERT_TRUE(pc->SaveRegistry());
    // Saving replaces the whole file with the printout, so the comment line and CRLF line ends of
    // the original do not survive.
    EXPECT_EQ(folder.Read("registry.reg"), dump);
    EXPECT_EQ(folder.Load()->registry().Dump(), dump);  // what is printed reads back the same
}

TEST(RegistryFileTest, MalformedLinesAreReportedWithFileAndLine) {
    MachineFolder folder;
    folder.Write("registry.reg",
                 "REGEDIT4\n"
                 "\"Early\"=\"x\"\n"                  // 2
                 "[HKEY_CURRENT_USER\\Software]\n"    // 3
                 "[HKEY_LOCAL_MACHINE\\Software\n"    // 4
                 "[-HKEY_LOCAL_MACHINE\\Software]\n"  // 5
                 "[HKEY_LOCAL_MACHINE\\Software]\n"   // 6
                 "\"Count\"=dword:00000001\n"         // 7
                 "\"Open\"=\"no end\n"                // 8
                 "Name=\"x\"\n"                       // 9
                 "\"Name\" \"x\"\n"                   // 10
                 "\"Name\"=\"x\" trailing\n"          // 11
                 "[HKEY_LOCAL_MACHINE\\A\\\\B]\n");   // 12
    EXPECT_EQ(folder.LoadErrorsText(),
              "registry.reg:2: a value comes before any [HKEY_LOCAL_MACHINE\\...] key\n"
              "registry.reg:3: only HKEY_LOCAL_MACHINE keys exist on this machine\n"
              "registry.reg:4: a key header must end with ]\n"
              "registry.reg:5: removing keys is not supported\n"
              "registry.reg:7: only text values (\"...\") are supported\n"
              "registry.reg:8: the text has no closing quote\n"
              "registry.reg:9: expected \"Name\"=\"text\"\n"
              "registry.reg:10: expected = after the value name\n"
              "registry.reg:11: unexpected text after the value\n"
              "registry.reg:12: a key name is empty\n");
    folder.Write("registry.reg", "\n[HKEY_LOCAL_MACHINE\\A]\n");
    EXPECT_EQ(folder.LoadErrorsText(), "registry.reg:2: the file must start with REGEDIT4\n");
}

}  // namespace
