// The control applet's entry and its query functions, called through VSC on a started
// library: dispatch errors and their order, record counts, list capacities, the frequency
// pass that the rate queries trigger, and the status text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/adjust/adjust_machine.h"
#include "vidsyn/adjust/vsc_entry.h"
#include "vidsyn/profile/text_helpers.h"

namespace {

using namespace vidsyn;
using namespace vidsyn::adjust;
using vidsyn_test::Sentinel;
using vidsyn_test::Untouched;
using vidsyn_test::VscTest;

// Adds nothing to VscTest; the derived name only gives these tests a suite of their own. Vsc,
// lib(), profile(), folder and SelectMode all come from the base.
class VscQueries : public VscTest {};

TEST_F(VscQueries, NoSuchFunctionComesBeforeNoCard) {
    // Numbers that answer -1 both with and without a card prove that the function number is looked
    // up before the card. Function 10 separates the two sources of -1: with a card its own answer
    // comes through, without one the entry stops at -2.
    const struct {
        std::uint16_t function;
        std::int32_t with_card;
        std::int32_t without_card;
    } cases[] = {
        {26, -1, -1},    {3, -1, -1},      {8, -1, -1},
        {24, -1, -1},    {0xFFFF, -1, -1}, {10, -1, -2},  // a filled slot whose function answers -1
        {12, 65535, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "function " << c.function);
        // Set again on each pass, because the pass before left card_id at -1.
        profile().card_id = 0x021A;
        EXPECT_EQ(Vsc(c.function, 0, nullptr), c.with_card);
        profile().card_id = -1;
        EXPECT_EQ(Vsc(c.function, 0, nullptr), c.without_card);
    }
}

TEST_F(VscQueries, NoCardRefusesBeforeTheFunctionRuns) {
    profile().card_id = -1;
    // The sentinel fill makes any write visible, so Untouched can show that the refused call never
    // reached the record.
    auto version = Sentinel<VersionInfo>();
    EXPECT_EQ(Vsc(kVscGetLibraryVersion, 0, &version), -2);
    EXPECT_TRUE(Untouched(version));
    // A real record is passed, so the -2 cannot be mistaken for the -3 that a null record gets.
    AdjustBegin begin = {8, 0, 0, 0, 0, {}};
    EXPECT_EQ(Vsc(kVscBeginAdjust, 0, &begin), -2);
    EXPECT_EQ(lib().adjust_active, 0);
}

TEST_F(VscQueries, QueryFunctionAnswersForTheNumberInItsParameter) {
    // The answer tells whether a slot is filled, not whether a call would succeed: 10 gives 0 here
    // although calling function 10 returns -1. In 0x00160013 the low word is 19 and the high word
    // 22, so reading the high word would give -1 instead of 0.
    const struct {
        std::uint32_t parameter;
        std::int32_t result;
    } cases[] = {
        {19, 0},         {25, 0}, {22, -1}, {26, -1}, {10, 0},  // its slot is filled
        {0x00160013, 0},                                        // only the low word counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "parameter 0x" << std::hex << c.parameter);
        EXPECT_EQ(Vsc(kVscQueryFunction, c.parameter, nullptr), c.result);
    }
    // Without a card the entry itself refuses, before QueryFunction runs.
    profile().card_id = -1;
    // With a card, 22 answers -1, so -2 can only come from the entry.
    EXPECT_EQ(Vsc(kVscQueryFunction, 22, nullptr), -2);
}

TEST_F(VscQueries, SetNotifyTakesItsDataAsANumber) {
    // The data pointer carries a plain number here and points to nothing, so it must not be
    // dereferenced.
    const auto data = [](std::uintptr_t value) { return reinterpret_cast<void*>(value); };
    // The low word 1 adds an entry and the high word 7 becomes its word_param.
    EXPECT_EQ(Vsc(kVscSetNotify, 0x00070001, data(0x0400), 5), 0);
    ASSERT_EQ(lib().notify_count, 1);
    EXPECT_EQ(lib().notify[0].window, 5);
    EXPECT_EQ(lib().notify[0].message, 0x0400);
    EXPECT_EQ(lib().notify[0].word_param, 7);
    // 0x00010400 does not fit in 16 bits. Cut down it would become 0x0400, the message registered
    // above, so it has to be refused rather than truncated.
    EXPECT_EQ(Vsc(kVscSetNotify, 0, data(0x00010400), 5), -3);
    // The low word 0 removes the entry. The high word is 0 while the stored word_param is 7, so
    // that word plays no part in finding the entry.
    EXPECT_EQ(Vsc(kVscSetNotify, 0, data(0x0400), 5), 0);
    EXPECT_EQ(lib().notify_count, 0);
}

TEST_F(VscQueries, LibraryVersion) {
    auto version = Sentinel<VersionInfo>();
    EXPECT_EQ(Vsc(kVscGetLibraryVersion, 1, &version), -3);
    EXPECT_TRUE(Untouched(version));
    EXPECT_EQ(Vsc(kVscGetLibraryVersion, 0, nullptr), -3);
    // The low word must be 0, as the refusal of parameter 1 above shows.
    EXPECT_EQ(Vsc(kVscGetLibraryVersion, 0x00010000, &version), 0);  // high word ignored
    EXPECT_EQ(version.word0, 0);
    EXPECT_EQ(version.word1, 1);
    EXPECT_EQ(version.major, 0);
    EXPECT_EQ(version.minor, 0);
    EXPECT_EQ(version.build, 29);
}

TEST_F(VscQueries, FunctionTwelveWantsWindowZero) {
    // The result is 32 bits wide, so 65535 stays positive and is not confused with the error -1.
    EXPECT_EQ(Vsc(kVscFunction12, 0, nullptr, 0), 65535);
    EXPECT_EQ(Vsc(kVscFunction12, 0, nullptr, 5), -3);
}

TEST_F(VscQueries, NullRecordsAreRefused) {
    for (std::uint16_t function :
         {kVscGetStatusText, kVscGetCardInfo, kVscGetModeInfo, kVscListResolutions, kVscListDepths,
          kVscGetModeRates, kVscGetMonitorInfo, kVscBeginAdjust}) {
        SCOPED_TRACE(testing::Message() << "function " << function);
        // For the list functions 12 is a size in bytes, room for two resolutions or six depths, so
        // their refusal is due to the null pointer and not to a lack of space.
        EXPECT_EQ(Vsc(function, 12, nullptr), -3);
    }
    EXPECT_EQ(lib().adjust_active, 0);
}

TEST_F(VscQueries, StatusTextIsFiveLinesEndingWithTheMonitorsMaximum) {
    SelectMode(640, 480, 8);
    char text[200];
    // With no zero byte in the buffer beforehand, the string comparison below works only if the
    // function writes the terminator itself.
    std::memset(text, 0xCC, sizeof text);
    const std::string expected =
        "VIDSYN:\r\n"
        " -Version  :\t 0.00.29   b           \r\n"
        " -Mode     :\t640,480,8\r\n"
        " -Monitor  :\tUNKNOWN monitor\r\n"
        "    max kHz:\t64\r\n";
    // The result is the length without the terminator.
    EXPECT_EQ(Vsc(kVscGetStatusText, 0, text), static_cast<std::int32_t>(expected.size()));
    EXPECT_EQ(std::string(text), expected);
}

TEST_F(VscQueries, StatusTextOfTheLongestNamesFitsIn177Bytes) {
    const std::string monitor(39, 'M');
    folder.WriteProfile("MONITOR.INI", "[" + monitor + "]\r\nmaxKHz=-32768\r\n");
    profile::CopyText(profile().monitor_name, monitor.c_str(), vidsyn::kMonitorNameSize);
    std::memset(profile().modes[0].name, 'N', vidsyn::kModeNameSize);  // no terminator at all
    profile().cur_mode = 0;
    char text[200];
    std::memset(text, 0xCC, sizeof text);
    EXPECT_EQ(Vsc(kVscGetStatusText, 0, text), 176);
    EXPECT_EQ(text[176], '\0');
    EXPECT_EQ(static_cast<unsigned char>(text[177]), 0xCC);
    EXPECT_NE(std::string(text).find("\t" + std::string(39, 'N') + "\r\n"), std::string::npos);
    EXPECT_NE(std::string(text).find("max kHz:\t-32768\r\n"), std::string::npos);
}

TEST_F(VscQueries, CardInfoNeedsFiveWords) {
    auto card = Sentinel<CardInfo>();
    // On input, count says how many words the caller has room for. One too few is no error: the
    // call returns 0 and leaves the record alone, so a caller has to look at count or the fields.
    card.count = 4;
    EXPECT_EQ(Vsc(kVscGetCardInfo, 0, &card), 0);
    EXPECT_EQ(card.count, 4);
    EXPECT_EQ(card.card_id, 0xCCCC);
    EXPECT_EQ(Vsc(kVscGetCardInfo, 1, &card), -3);
    // A larger count is accepted and comes back as 5, the number of words the record holds.
    card.count = 9;
    EXPECT_EQ(Vsc(kVscGetCardInfo, 0, &card), 0);
    EXPECT_EQ(card.count, 5);
    EXPECT_EQ(card.card_id, 0x021A);
    EXPECT_EQ(card.processor, 988);
    EXPECT_EQ(card.dac_type, 988);
    EXPECT_EQ(card.pll, 988);
}

TEST_F(VscQueries, ModeInfoComputesFrequenciesEvenForAShortRecord) {
    SelectMode(800, 600, 8);
    // The pass must not have run yet, or the state 2 checked below would prove nothing.
    ASSERT_EQ(profile().freq_state, 0);
    auto info = Sentinel<ModeInfo>();
    info.count = 25;
    EXPECT_EQ(Vsc(kVscGetModeInfo, 0, &info), 0);
    EXPECT_EQ(info.count, 25);
    EXPECT_EQ(info.width, 0xCCCC);
    EXPECT_EQ(profile().freq_state, 2);
    EXPECT_EQ(profile().cur_mode, 1);  // restored after the rebuild
    // This is the 640x480x8 entry, not the selected one, so the pass covers other modes of the
    // table too.
    EXPECT_EQ(profile().modes[0].h_freq, 314);

    info.count = 26;
    EXPECT_EQ(Vsc(kVscGetModeInfo, 0, &info), 0);
    EXPECT_EQ(info.count, 26);
    EXPECT_EQ(info.width, 800);
    EXPECT_EQ(info.height, 600);
    EXPECT_EQ(info.bpp, 8);
    // The division drops the remainder: 378 / 10 gives 37, not 38.
    EXPECT_EQ(info.h_khz, 37);  // 378 hundreds of Hz
    EXPECT_EQ(info.v_hz, 60);   // 603 tenths of Hz
    EXPECT_STREQ(info.monitor_name, "UNKNOWN monitor");
    EXPECT_EQ(Vsc(kVscGetModeInfo, 1, &info), -3);
}

TEST_F(VscQueries, ListResolutionsCountsEveryMatchButWritesWhatFits) {
    // The table: 640x480x8, 800x600x8, 320x200x8, 640x480x16, 1024x768x32.
    const struct {
        // A size in bytes, at 6 bytes an entry: 12 holds two entries and 6 holds one, while the
        // result still counts both matches. Size 36 has room for six, but only the four matches
        // are written.
        std::uint16_t size;
        std::uint16_t filter;
        std::int32_t result;
        int written;
        ResolutionEntry first;
    } cases[] = {
        {12, 8, 2, 2, {640, 480, 8}},   {6, 8, 2, 1, {640, 480, 8}},
        {5, 8, 4, 0, {0, 0, 0}},  // no room for the filter field either: every depth
        {0, 0, 4, 0, {0, 0, 0}},        {36, 0, 4, 4, {640, 480, 8}},
        {18, 16, 1, 1, {640, 480, 16}}, {18, 24, 0, 0, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " filter " << c.filter);
        ResolutionEntry entries[8];
        std::memset(entries, 0xCC, sizeof entries);
        // The filter travels in the buffer that receives the answer, so the first entry written
        // replaces it.
        entries[0].bpp = c.filter;
        EXPECT_EQ(Vsc(kVscListResolutions, c.size, entries), c.result);
        if (c.written > 0) {
            EXPECT_EQ(entries[0].width, c.first.width);
            EXPECT_EQ(entries[0].height, c.first.height);
            EXPECT_EQ(entries[0].bpp, c.first.bpp);
        }
        // The entry after the last one written must still hold the fill; eight entries leave room
        // for this check even after four.
        EXPECT_EQ(entries[c.written].width, 0xCCCC);
    }
    ResolutionEntry entries[4] = {};
    EXPECT_EQ(Vsc(kVscListResolutions, 24, entries, 5), -3);
    EXPECT_EQ(Vsc(kVscListResolutions, 24, entries), 4);
    EXPECT_EQ(entries[1].width, 800);
    EXPECT_EQ(entries[2].bpp, 16);  // 320x200 is not listed
    EXPECT_EQ(entries[3].width, 1024);
}

TEST_F(VscQueries, ListDepthsInFixedOrderAsManyAsFit) {
    std::uint16_t depths[4];
    std::memset(depths, 0xCC, sizeof depths);
    // Four bytes hold two depths of two bytes each, yet the result counts all three.
    EXPECT_EQ(Vsc(kVscListDepths, 4, depths), 3);
    EXPECT_EQ(depths[0], 8);
    EXPECT_EQ(depths[1], 16);
    EXPECT_EQ(depths[2], 0xCCCC);
    EXPECT_EQ(Vsc(kVscListDepths, 8, depths), 3);
    EXPECT_EQ(depths[2], 32);
    EXPECT_EQ(Vsc(kVscListDepths, 8, depths, 1), -3);
}

TEST_F(VscQueries, ModeRatesOfATableModeTriggerTheFrequencyPass) {
    SelectMode(800, 600, 8);
    auto rates = Sentinel<ModeRates>();
    rates.count = 6;
    // These three fields are input and name the mode asked for, which is not the selected
    // 800x600x8.
    rates.width = 640, rates.height = 480, rates.bpp = 8;
    EXPECT_EQ(Vsc(kVscGetModeRates, 0, &rates), 0);
    EXPECT_EQ(rates.count, 6);  // not written
    EXPECT_EQ(rates.h_freq, 314);
    EXPECT_EQ(rates.v_freq, 599);
    EXPECT_EQ(profile().freq_state, 2);
    EXPECT_EQ(profile().cur_mode, 1);

    // Unlike the info queries, which return 0 for a short record, this one answers -3 when count
    // is below 6.
    const struct {
        std::uint16_t count, width, height, bpp, window;
    } refused[] = {
        {6, 640, 480, 24, 0},  // not in the table
        {5, 640, 480, 8, 0},   // count too small
        {6, 640, 480, 8, 3},   // window not 0
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(testing::Message() << r.count << " " << r.bpp << " " << r.window);
        auto record = Sentinel<ModeRates>();
        record.count = r.count, record.width = r.width, record.height = r.height;
        record.bpp = r.bpp;
        EXPECT_EQ(Vsc(kVscGetModeRates, 0, &record, r.window), -3);
        EXPECT_EQ(record.h_freq, 0xCCCC);
    }
}

TEST_F(VscQueries, MonitorInfoOfTheActiveOrANamedMonitor) {
    auto info = Sentinel<MonitorInfo>();
    info.count = 55;
    // An empty name asks for the active monitor.
    info.monitor_name[0] = '\0';
    EXPECT_EQ(Vsc(kVscGetMonitorInfo, 0, &info), 0);
    EXPECT_EQ(info.count, 55);
    EXPECT_EQ(info.x_size, 0xCCCC);

    info.count = 56;
    EXPECT_EQ(Vsc(kVscGetMonitorInfo, 0, &info), 0);
    EXPECT_EQ(info.count, 56);
    EXPECT_STREQ(info.monitor_name, "UNKNOWN monitor");
    EXPECT_EQ(info.x_size, 320);
    EXPECT_EQ(info.y_size, 240);
    EXPECT_EQ(info.max_khz, 64);
    EXPECT_EQ(info.min_khz, 31);
    EXPECT_EQ(info.zero0, 0);
    EXPECT_EQ(info.zero1, 0);

    auto named = Sentinel<MonitorInfo>();
    named.count = 56;
    std::strcpy(named.monitor_name, "small MONITOR");  // sections match in any case
    EXPECT_EQ(Vsc(kVscGetMonitorInfo, 0, &named), 0);
    // The name stays as the caller spelled it.
    EXPECT_STREQ(named.monitor_name, "small MONITOR");
    EXPECT_EQ(named.x_size, 280);
    EXPECT_EQ(named.max_khz, 38);
    EXPECT_EQ(named.min_khz, 30);

    std::strcpy(named.monitor_name, "No such monitor");
    // An unknown name is not an error; the sizes and limits come back as 0, replacing the 280 and
    // 38 of the previous answer.
    EXPECT_EQ(Vsc(kVscGetMonitorInfo, 0, &named), 0);
    EXPECT_EQ(named.x_size, 0);
    EXPECT_EQ(named.max_khz, 0);
    EXPECT_EQ(Vsc(kVscGetMonitorInfo, 0, &named, 2), -3);
}

}  // namespace
