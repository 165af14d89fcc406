// The byte operations on an EDID: each changes the place it names, keeps the rest, and leaves
// an EDID the reader reads back as changed.
#include "display_standards/edid_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display_standards/edid.h"
#include "display_standards/edid_writer.h"
#include "display_standards/known_timings.h"
#include "display_standards/timing_formulas.h"
#include "display_standards/video_formats.h"

namespace {

using namespace display_standards;

Timing Dmt(int w, int h, int hz) {
    return ToTiming(*FindDmtTiming(w, h, hz));
}

// A base block with two detailed timings, the name and the range limits, and a CTA-861 block
// with a third after its video capability block.
EdidBytes ThreeTimings() {
    EdidContents c;
    c.manufacturer = "ABC";
    c.product = 0x1234;
    c.name = "Fixture";
    c.range = RangeLimits{50, 76, 30, 83, 140, false};
    c.timings = {Dmt(1280, 1024, 60), Dmt(1024, 768, 75), Dmt(800, 600, 60)};
    return WriteEdid(c);
}

std::vector<std::string> DetailedSizes(const EdidBytes& edid) {
    const EdidReadResult read = ReadEdid(edid);
    std::vector<std::string> sizes;
    for (const DetailedTiming& d : read.edid->detailed)
        sizes.push_back(std::to_string(d.timing.h_disp) + "x" + std::to_string(d.timing.v_disp));
    for (const ExtensionTiming& t : read.edid->extension_timings)
        sizes.push_back(t.source + " " + std::to_string(t.timing.h_disp));
    return sizes;
}

bool Sealed(const EdidBytes& edid) {
    for (std::size_t b = 0; b < edid.size(); b += kEdidBlockSize) {
        unsigned sum = 0;
        for (std::size_t i = 0; i < kEdidBlockSize; ++i) sum += edid[b + i];
        if (sum % 256 != 0) return false;
    }
    return true;
}

// Removing the preferred timing moves the next one up into its place, the display descriptors
// after it; the extension block is untouched.
TEST(EdidEdit, RemovingADetailedTimingKeepsTheDescriptorOrder) {
    const EdidBytes before = ThreeTimings();
    EdidBytes edid = before;
    const auto removed = RemoveEdidTimings(edid, 1280, 1024, 60);
    ASSERT_EQ(removed, std::vector<std::string>{"detailed timing 1"});
    EXPECT_TRUE(Sealed(edid));
    EXPECT_EQ(DetailedSizes(edid), (std::vector<std::string>{"1024x768", "CTA-861 DTD 1 800"}));
    EXPECT_EQ(edid[kEdidFirstDescriptor + 3 * kEdidDescriptorSize + 3], 0x10);  // a dummy last
    EXPECT_TRUE(std::equal(edid.begin() + 128, edid.end(), before.begin() + 128));
    const EdidReadResult read = ReadEdid(edid);
    EXPECT_EQ(read.edid->names, std::vector<std::string>{"Fixture"});
    EXPECT_TRUE(read.edid->range);
}

// A VIC goes into a video data block made for it; the detailed timing after the data blocks
// moves up with them and still reads the same. Removing the VIC takes only it out again.
TEST(EdidEdit, VicsMoveTheDetailedTimingsOfTheirBlock) {
    EdidBytes edid = ThreeTimings();
    std::string where, error;
    const auto cvt = GenerateTiming(4096, 2160, 24, TimingMethod::kCvt);
    const EdidBytes before = edid;
    EXPECT_FALSE(AddEdidTiming(edid, *cvt, where, error));  // CVT's is no video format
    EXPECT_NE(error.find("no CTA-861 video format"), std::string::npos) << error;
    EXPECT_EQ(edid, before);
    ASSERT_TRUE(AddEdidTiming(edid, ToTiming(*FindVideoFormat(98)), where, error)) << error;
    EXPECT_EQ(where, "block 1, VIC 98");
    EXPECT_TRUE(Sealed(edid));
    EXPECT_EQ(edid[128 + 2], before[128 + 2] + 2);  // a data block header and the code
    EXPECT_EQ(DetailedSizes(edid),
              (std::vector<std::string>{"1280x1024", "1024x768", "CTA-861 VIC 98 4096",
                                        "CTA-861 DTD 1 800"}));
    EXPECT_EQ(RemoveEdidTimings(edid, 4096, 2160, 24), std::vector<std::string>{"block 1, VIC 98"});
    EXPECT_EQ(DetailedSizes(edid), DetailedSizes(before));
}

// Timings go where there is room: after the CTA-861 block's detailed timings until it is full;
// then the edit is refused and the bytes are as they were.
TEST(EdidEdit, AddingStopsWhenNoPlaceIsLeft) {
    EdidBytes edid = ThreeTimings();
    std::string where, error;
    int added = 0;
    while (AddEdidTiming(edid, Dmt(1024, 768, 60), where, error)) ++added;
    EXPECT_EQ(added, 5);  // six 18-byte timings after the 7 bytes of the block's start
    EXPECT_NE(error.find("no free descriptor"), std::string::npos) << error;
    const EdidBytes full = edid;
    EXPECT_FALSE(AddEdidTiming(edid, Dmt(800, 600, 60), where, error));
    EXPECT_EQ(edid, full);
    EXPECT_TRUE(Sealed(edid));
    std::string drop_error;
    EXPECT_TRUE(DropEdidBlock(edid, 1, drop_error));
    EXPECT_EQ(edid.size(), 128u);
    EXPECT_EQ(edid[126], 0);
    EXPECT_TRUE(Sealed(edid));
    EXPECT_FALSE(DropEdidBlock(edid, 1, drop_error));
}

// Range limits that leave out a listed timing are widened to it, the maximum pixel clock
// raised to the fastest; a second pass finds nothing to do. Rates above 255 take the EDID 1.4
// offsets and read back as set.
TEST(EdidEdit, RangeLimitsCoverTheListedTimings) {
    EdidBytes edid = ThreeTimings();
    std::string error;
    ASSERT_TRUE(SetEdidRanges(edid, {60, 70, 59, 61, 50}, error)) << error;
    std::vector<std::string> notes;
    CoverListedTimings(edid, notes);
    ASSERT_EQ(notes.size(), 2u);
    const RangeLimits r = *ReadEdid(edid).edid->range;
    EXPECT_EQ(r.h_min_khz, 31);  // the established 640x480 at 60 Hz: 31.469 kHz
    EXPECT_EQ(r.h_max_khz, 70);
    EXPECT_EQ(r.v_min_hz, 59);
    EXPECT_EQ(r.v_max_hz, 75);
    EXPECT_EQ(r.max_clock_mhz, 110);  // 108 MHz, up to 10
    notes.clear();
    const EdidBytes covered = edid;
    CoverListedTimings(edid, notes);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(edid, covered);

    ASSERT_TRUE(SetEdidRanges(edid, {30, 400, 48, 300, 0}, error)) << error;
    const RangeLimits wide = *ReadEdid(edid).edid->range;
    EXPECT_EQ(wide.h_max_khz, 400);
    EXPECT_EQ(wide.v_max_hz, 300);
    EXPECT_EQ(wide.max_clock_mhz, 110);  // 0 keeps the clock
    EXPECT_FALSE(SetEdidRanges(edid, {30, 600, 48, 75, 0}, error));
}

}  // namespace
