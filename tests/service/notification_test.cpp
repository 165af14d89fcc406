// The notification table and the change messages posted after every mode set.
#include <gtest/gtest.h>

#include <vector>

#include "tests/service/driver_machine.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/service/notifications.h"

namespace {

using vidsyn::service::SetNotify;
using vidsyn_test::DriverMachine;
using vidsyn_test::DriverMachineSetup;
using vidsyn_test::Wish;

// Bit 0 of the parameter asks for registration; with the bit clear, SetNotify removes an entry.
constexpr std::uint32_t kRegister = 1;

// Packs the word that is later posted with the message into the high half: 0x1111 gives
// 0x11110001. The cast comes before the shift so that the shift is done on an unsigned 32-bit
// value.
std::uint32_t RegisterWith(std::uint16_t word_param) {
    return kRegister | static_cast<std::uint32_t>(word_param) << 16;
}

// Holds the three stored fields of a notification, so that whole tables can be compared with == in
// one expectation.
struct Entry {
    std::uint16_t window, message, word_param;
    bool operator==(const Entry&) const = default;
};

// Only the first notify_count slots count as entries, so the copy stops there and ignores what
// lies behind them.
std::vector<Entry> Table(const vidsyn::LibraryState& lib) {
    std::vector<Entry> entries;
    for (int i = 0; i < lib.notify_count; ++i)
        entries.push_back({lib.notify[i].window, lib.notify[i].message, lib.notify[i].word_param});
    return entries;
}

TEST(NotifyTable, TenEntriesAtMostAndNeverWindowZero) {
    vidsyn::LibraryState lib;
    for (std::uint16_t i = 1; i <= 10; ++i) EXPECT_EQ(SetNotify(lib, i, kRegister, 0x0400), 0);
    // The table is full after ten entries. The eleventh is refused with -3 and must not overwrite
    // or push out an earlier one, which the next two checks confirm.
    EXPECT_EQ(SetNotify(lib, 11, kRegister, 0x0400), -3);
    EXPECT_EQ(lib.notify_count, 10);
    // kRegister alone has a zero high word, so the stored word parameter is 0.
    EXPECT_EQ(Table(lib).back(), (Entry{10, 0x0400, 0}));

    vidsyn::LibraryState empty;
    EXPECT_EQ(SetNotify(empty, 0, kRegister, 0x0400), -3);
    // Window 0 is refused for removal as well, even with data 0, which otherwise matches any
    // message.
    EXPECT_EQ(SetNotify(empty, 0, 0, 0), -3);
    EXPECT_EQ(empty.notify_count, 0);
}

TEST(NotifyTable, RemovalMatchesWindowAndMessageAndKeepsTheOrder) {
    vidsyn::LibraryState lib;
    // The word parameters 1 to 4 number the entries. The first and third agree in window and
    // message, so only this number shows later which of them was removed.
    ASSERT_EQ(SetNotify(lib, 5, RegisterWith(1), 0x0400), 0);
    ASSERT_EQ(SetNotify(lib, 6, RegisterWith(2), 0x0401), 0);
    ASSERT_EQ(SetNotify(lib, 5, RegisterWith(3), 0x0400), 0);
    ASSERT_EQ(SetNotify(lib, 5, RegisterWith(4), 0x0402), 0);

    // The data is compared at its full width: 0x00010400 is not cut down to the stored message
    // 0x0400.
    EXPECT_EQ(SetNotify(lib, 5, 0, 0x00010400), -3);  // a high word never matches
    EXPECT_EQ(SetNotify(lib, 7, 0, 0), -3);           // no entry of the window
    EXPECT_EQ(SetNotify(lib, 6, 0, 0x0400), -3);      // the window has another message
    // Three failed removals must leave the table as it was.
    EXPECT_EQ(Table(lib).size(), 4u);

    EXPECT_EQ(SetNotify(lib, 5, 0, 0x0400), 0);  // the first of the two equal entries
    // Entry 1 is gone, and the later ones moved up without changing places.
    EXPECT_EQ(Table(lib), (std::vector<Entry>{{6, 0x0401, 2}, {5, 0x0400, 3}, {5, 0x0402, 4}}));
    EXPECT_EQ(SetNotify(lib, 5, 0, 0), 0);  // data 0: the window's first entry, any message
    EXPECT_EQ(Table(lib), (std::vector<Entry>{{6, 0x0401, 2}, {5, 0x0402, 4}}));
    // The parameter's high word does not matter when removing.
    EXPECT_EQ(SetNotify(lib, 6, 0xFFFF0000, 0x0401), 0);
    EXPECT_EQ(Table(lib), (std::vector<Entry>{{5, 0x0402, 4}}));
}

TEST(ChangeMessages, EveryRegisteredWindowHearsOfASuccessfulModeSetInOrder) {
    DriverMachine machine;
    machine.StartEnabled();
    ASSERT_EQ(SetNotify(machine.lib(), 5, RegisterWith(0x1111), 0x0400), 0);
    ASSERT_EQ(SetNotify(machine.lib(), 6, RegisterWith(0x2222), 0x0501), 0);

    ModeRequest request = Wish(800, 600, 16);
    // The default machine has no 16-bit mode, so this set fails with 2, and a failed set must not
    // tell the windows of a change.
    EXPECT_EQ(VIDSYN(VIDSYN_SET_MODE, 0, &request), 2);  // no 16-bit mode: nothing posted
    EXPECT_TRUE(machine.pc().posted_messages().empty());
    machine.lib().adjust_active = 1;
    // The wish is now one the machine can fulfil, so the open adjustment is the only reason left
    // for the refusal.
    request = Wish(800, 600, 8);
    EXPECT_EQ(VIDSYN(VIDSYN_SET_MODE, 0, &request), 2);  // refused while adjusting
    EXPECT_TRUE(machine.pc().posted_messages().empty());
    machine.lib().adjust_active = 0;

    // The same request goes through once the adjustment is closed, and only now are messages
    // posted, in the order of registration and each with its own word parameter.
    ASSERT_EQ(VIDSYN(VIDSYN_SET_MODE, 0, &request), 0);
    const auto& posted = machine.pc().posted_messages();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].window, 5);
    EXPECT_EQ(posted[0].message, 0x0400);
    EXPECT_EQ(posted[0].word_param, 0x1111);
    EXPECT_EQ(posted[0].long_param, 0u);
    EXPECT_EQ(posted[1].window, 6);
    EXPECT_EQ(posted[1].message, 0x0501);
    EXPECT_EQ(posted[1].word_param, 0x2222);
    EXPECT_EQ(posted[1].long_param, 0u);
}

TEST(ChangeMessages, WithoutPostMessageNothingIsPostedAndTheLookupIsTriedAgain) {
    DriverMachineSetup setup;
    // Makes the simulated user module lack PostMessage, so the library's lookup of it fails.
    setup.machine_ini_extra = "[user]\npostmessage=no\n";
    DriverMachine machine(setup);
    machine.StartEnabled();
    // Registering does not depend on PostMessage, so the table has an entry and the 0 below is not
    // due to an empty table.
    ASSERT_EQ(SetNotify(machine.lib(), 5, kRegister, 0x0400), 0);
    EXPECT_EQ(vidsyn::service::NotifyWindows(machine.lib()), 0);
    ModeRequest request = Wish(640, 480, 8);
    // Messages that cannot be posted do not make the mode set fail.
    ASSERT_EQ(VIDSYN(VIDSYN_SET_MODE, 0, &request), 0);
    EXPECT_TRUE(machine.pc().posted_messages().empty());
    // The address stays 0 after the failed lookup, and it is this 0 that makes the next
    // notification look it up again.
    EXPECT_EQ(machine.lib().post_message, 0u);
}

}  // namespace
