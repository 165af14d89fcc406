// Key presses decoded from the bytes a terminal sends.
#include "installer/terminal_keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace installer_test {
namespace {

using installer::Key;

// The keys read from bytes, until the input ends.
std::vector<Key> KeysOf(const std::string& bytes) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    EXPECT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fds[1]);
    std::vector<Key> keys;
    for (Key key = installer::ReadKey(fds[0]); key != Key::kEndOfInput && keys.size() < 16;
         key = installer::ReadKey(fds[0]))
        keys.push_back(key);
    ::close(fds[0]);
    return keys;
}

TEST(TerminalKeys, DecodesPressesAndSequences) {
    struct Case {
        const char* bytes;
        std::vector<Key> keys;
    } cases[] = {
        {"\t\r\n ", {Key::kTab, Key::kEnter, Key::kEnter, Key::kSpace}},
        {"\x1b[Z\t", {Key::kBackTab, Key::kTab}},                        // Shift+Tab
        {"\x1b[A\x1b[1;5C\r", {Key::kOther, Key::kOther, Key::kEnter}},  // arrows
        {"\x1bOP\t", {Key::kOther, Key::kTab}},                          // F1
        {"\x1b", {Key::kEscape}},                                        // a lone Esc
        {"\x03x", {Key::kEscape, Key::kOther}},                          // Ctrl+C
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(KeysOf(c.bytes), c.keys);
    }
}

}  // namespace
}  // namespace installer_test
