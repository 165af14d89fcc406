// Names and identifiers that follow from a number alone: the generic monitor name for a
// horizontal frequency, the known card identifiers and the card capability flags.
#include <gtest/gtest.h>

#include "vidsyn/config/card_identification.h"
#include "vidsyn/config/monitor_detection.h"
#include "vidsyn/records/display_profile.h"
#include "vidsyn/records/library_state.h"

namespace {

using namespace vidsyn;
using namespace vidsyn::config;

// Feeds plain numbers to functions that need no machine folder: a frequency that selects a generic
// monitor name, a card identifier that is kept or rejected, and the capability flags derived from
// it. A last test covers the clearing of the mode table. Each case starts from a new profile, so
// no result depends on the case before it.
TEST(NameMonitorByFrequency, NamesTheHighestClassBelowTheFrequency) {
    const struct {
        std::uint16_t khz;
        const char* name;
    } cases[] = {
        {0, "31kHz VESA monitor"},
        {31, "31kHz VESA monitor"},
        {38, "31kHz VESA monitor"},
        {39, "38kHz multi frequency monitor"},
        {48, "38kHz multi frequency monitor"},
        {49, "48kHz multi frequency monitor"},
        {64, "58kHz multi frequency monitor"},
        {65, "64kHz multi frequency monitor"},
        {100, "93kHz multi frequency monitor"},
        {107, "100kHz multi frequency monitor"},
        {108, "107kHz multi frequency monitor"},
        {120, "107kHz multi frequency monitor"},
        {65535, "107kHz multi frequency monitor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.khz << " kHz");
        DisplayProfile profile;
        // A class has to lie strictly below the frequency: 64 still gives 58kHz, and 65 gives
        // 64kHz. Values too low for any class, even 0, take the lowest name.
        NameMonitorByFrequency(profile, c.khz);
        EXPECT_STREQ(profile.monitor_name, c.name);
    }
}

// An unknown identifier is replaced by -1, and -1 stays -1. Matching is exact, not by range:
// 0x0219 and 0x021C are rejected although 0x021A and 0x021B next to them are known.
TEST(ValidateCardId, KeepsOnlyKnownIdentifiers) {
    const struct {
        std::int16_t reported;
        std::int16_t kept;
    } cases[] = {
        {0x001A, 0x001A}, {0x011A, 0x011A}, {0x021A, 0x021A}, {0x021B, 0x021B},
        {0x031A, 0x031A}, {0x041A, 0x041A}, {0x041B, 0x041B}, {0x0219, -1},
        {0x021C, -1},     {0x0000, -1},     {-1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "0x" << std::hex << c.reported);
        DisplayProfile profile;
        profile.card_id = c.reported;
        ValidateCardId(profile);
        EXPECT_EQ(profile.card_id, c.kept);
    }
}

// Only 0x021A, 0x031A and 0x041A go without bit one. An unidentified card (-1) gets both bits, so
// a value of 3 does not prove that the card is known.
TEST(ClassifyCard, SetsBitZeroForEveryCardAndBitOneForMost) {
    const struct {
        std::int16_t card_id;
        std::uint16_t caps;
    } cases[] = {
        {0x021A, 1}, {0x031A, 1}, {0x041A, 1}, {0x001A, 3},
        {0x011A, 3}, {0x021B, 3}, {0x041B, 3}, {-1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "0x" << std::hex << c.card_id);
        LibraryState lib;
        DisplayProfile profile;
        profile.card_id = c.card_id;
        ClassifyCard(lib, profile);
        EXPECT_EQ(lib.card_caps, c.caps);
    }
}

// Code that walks the rows up to width 0 sees an empty table afterwards, while mode_count still
// says 2. A caller that relies on the count has to reset it separately.
TEST(ClearModeTable, EmptiesTheTableButLeavesTheCount) {
    DisplayProfile profile;
    profile.modes[0].width = 640;
    profile.modes[1].width = 800;
    profile.mode_count = 2;
    ClearModeTable(profile);
    int rows = 0;
    while (profile.modes[rows].width != 0) ++rows;
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(profile.mode_count, 2);
}

}  // namespace
