// SETUP.EXE's reader of REGEDIT4 files: what it creates is what regedit would, and a line it
// does not understand stops the set-up before anything is written.
#include "win32/kit/reg_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

TEST(KitRegFile, ReadsKeysAndTextValuesWithTheirEscapes) {
    const kit::RegFile file = kit::ReadRegFile(
        "REGEDIT4\r\n\r\n; a comment\r\n"
        "[HKEY_LOCAL_MACHINE\\ENUM\\MONITOR\\X\\0001]\r\n"
        "\"DeviceDesc\"=\"A \\\"quoted\\\" name\"\r\n"
        "\"Driver\"=\"MONITOR\\\\0000\"\r\n"
        "@=\"default\"\r\n"
        "[hkey_local_machine\\hardware\\tavk]\n"
        "  \"TVNorm\"=\"1\"  \n"
        "\"Empty\"=\"\"");
    EXPECT_TRUE(file.errors.empty());
    ASSERT_EQ(file.keys, (std::vector<std::string>{"ENUM\\MONITOR\\X\\0001", "hardware\\tavk"}));
    ASSERT_EQ(file.values.size(), 5u);
    EXPECT_EQ(file.values[0].text, "A \"quoted\" name");
    EXPECT_EQ(file.values[1].text, "MONITOR\\0000");
    EXPECT_EQ(file.values[2].name, "");  // the key's default value
    EXPECT_EQ(file.values[3].key, "hardware\\tavk");
    EXPECT_EQ(file.values[4].text, "");
}

TEST(KitRegFile, EveryLineItCannotSetIsAnError) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"[HKEY_CURRENT_USER\\Software\\X]", "line 1: not a key below HKEY_LOCAL_MACHINE"},
        {"[HKEY_LOCAL_MACHINE\\]", "line 1: not a key below HKEY_LOCAL_MACHINE"},
        {"[HKEY_LOCAL_MACHINE\\X", "line 1: not a key below HKEY_LOCAL_MACHINE"},
        {"\"A\"=\"1\"", "line 1: a value outside a key"},
        {"[HKEY_LOCAL_MACHINE\\X]\n\"A\"=dword:00000001", "line 2: only text values"},
        {"[HKEY_LOCAL_MACHINE\\X]\n\"A\"=\"unclosed", "line 2: only text values"},
        {"[HKEY_LOCAL_MACHINE\\X]\n\"A\"=\"1\" trailing", "line 2: only text values"},
        {"[HKEY_LOCAL_MACHINE\\X]\nA=\"1\"", "line 2: not a \"NAME\"=\"TEXT\" line"},
        // After a refused key its values are outside any key, not set on the key before.
        {"[HKEY_LOCAL_MACHINE\\X]\n[HKEY_USERS\\Y]\n\"A\"=\"1\"", "line 3: a value outside a key"},
    };
    for (const Case& c : cases) {
        const kit::RegFile file = kit::ReadRegFile(c.text);
        ASSERT_FALSE(file.errors.empty()) << c.text;
        EXPECT_EQ(file.errors.back().rfind(c.error, 0), 0u) << c.text << ": " << file.errors.back();
        EXPECT_TRUE(file.values.empty()) << c.text;
    }
}

TEST(KitRegFile, TheExampleMachinesRegistryFileIsReadWhole) {
    std::ifstream in(VIDSYN_SOURCE_DIR "/examples/machine/registry.reg", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const kit::RegFile file = kit::ReadRegFile(text.str());
    EXPECT_TRUE(file.errors.empty());
    EXPECT_FALSE(file.keys.empty());
    EXPECT_FALSE(file.values.empty());
}

}  // namespace
