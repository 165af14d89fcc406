// EDID reading and writing: the established timings against edid-decode's decoding, the
// writer's EDIDs read back and passed by edid-decode's conformance check, and inputs the
// reader refuses (too long, an empty DisplayID structure) without reading them whole.
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 reports the std::function members inside std::regex as maybe uninitialized in the
// sanitizer build, a false positive within the standard library.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "display_standards/edid.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "display_standards/edid_input.h"
#include "display_standards/edid_writer.h"
#include "display_standards/known_timings.h"
#include "display_standards/modeline.h"
#include "display_standards/text.h"
#include "display_standards/timing_formulas.h"
#include "tests/display_standards/peer_tools.h"

namespace {

using display_standards::Timing;
using display_standards_test::EdidDecodeLine;
using display_standards_test::Installed;
using display_standards_test::RunPeer;
using display_standards_test::TemporaryFile;

Timing Cvt(int width, int height, int hz) {
    return *display_standards::GenerateTiming(width, height, hz,
                                              display_standards::TimingMethod::kCvt);
}

// A monitor as the writer is given one: eight timings, the first the preferred one.
display_standards::EdidContents EightTimings() {
    display_standards::EdidContents c;
    c.manufacturer = "DEL";
    c.product = 0x40A2;
    c.name = "Wide Monitor";
    display_standards::RangeLimits r;
    r.v_min_hz = 48, r.v_max_hz = 300, r.h_min_khz = 30, r.h_max_khz = 300;
    r.max_clock_mhz = 600;
    c.range = r;
    const int sizes[][3] = {{1920, 1200, 60}, {1920, 1080, 60}, {1680, 1050, 60}, {1600, 900, 60},
                            {1280, 1024, 75}, {1024, 768, 85},  {800, 600, 75},   {640, 480, 60}};
    for (const auto& s : sizes) c.timings.push_back(Cvt(s[0], s[1], s[2]));
    return c;
}

TEST(EdidWriter, WhatItWritesReadsBackAndPassesEdidDecodesCheck) {
    for (const std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{8}}) {
        display_standards::EdidContents c = EightTimings();
        c.timings.resize(count);
        const std::vector<std::uint8_t> bytes = display_standards::WriteEdid(c);
        ASSERT_EQ(bytes.size(), count > 2 ? 256u : 128u);
        const auto read = display_standards::ReadEdid(bytes);
        ASSERT_TRUE(read.edid) << read.error;
        const display_standards::Edid& e = *read.edid;
        EXPECT_EQ(e.manufacturer, "DEL");
        EXPECT_EQ(e.product, 0x40A2);
        EXPECT_EQ(e.names, std::vector<std::string>{"Wide Monitor"});
        EXPECT_TRUE(e.preferred_timing);
        EXPECT_TRUE(e.notes.empty()) << e.notes[0];
        ASSERT_TRUE(e.range);
        EXPECT_EQ(e.range->h_max_khz, 300);
        EXPECT_EQ(e.range->max_clock_mhz, 600);
        // The base block's descriptors and the CTA-861 block's, in the order given.
        std::vector<std::string> modelines;
        for (const auto& d : e.detailed) modelines.push_back(FormatModeline(d.timing));
        for (const auto& t : e.extension_timings)
            if (t.detailed) modelines.push_back(FormatModeline(t.timing));
        ASSERT_EQ(modelines.size(), count);
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(modelines[i], FormatModeline(c.timings[i])) << i;
        if (Installed("edid-decode")) {
            const auto check = RunPeer("edid-decode -c " + TemporaryFile(bytes));
            EXPECT_EQ(check.status, 0) << check.out;
        }
    }
}

TEST(EdidWriter, LeavesOutWhatNoDescriptorHolds) {
    display_standards::EdidContents c = EightTimings();
    Timing too_wide = Cvt(4096, 2160, 60);  // a display past the descriptor's 4095
    c.timings.insert(c.timings.begin() + 1, too_wide);
    EXPECT_FALSE(display_standards::DescriptorFault(too_wide).empty());
    c.timings.push_back(Cvt(720, 400, 70));  // a ninth that fits
    const auto read = display_standards::ReadEdid(display_standards::WriteEdid(c));
    ASSERT_TRUE(read.edid);
    EXPECT_EQ(read.edid->detailed[1].timing.h_disp, 1920);
    EXPECT_EQ(read.edid->detailed[1].timing.v_disp, 1080);
    EXPECT_EQ(read.edid->extension_timings.size(), 6u);
    EXPECT_TRUE(read.edid->established[2]);  // 640 x 480 at 60 Hz, beside the CTA-861 block
}

// edid-decode's accounts of the established timings, in EDID order.
std::vector<std::string> EstablishedAccounts(const std::string& decoding) {
    const std::size_t first = decoding.find("Established Timings");
    const std::size_t end = decoding.find("Standard Timings");
    std::vector<std::string> accounts;
    if (first == std::string::npos || end == std::string::npos) return accounts;
    std::string rest = decoding.substr(first, end - first);
    static const std::regex entry(R"(\n\s+(DMT 0x[0-9a-f]+|IBM|Apple)\s*:)");
    std::smatch m;
    while (std::regex_search(rest, m, entry)) {
        rest = m.suffix();
        accounts.push_back(EdidDecodeLine(rest));
    }
    return accounts;
}

TEST(EdidReader, EstablishedTimingsAreEdidDecodes) {
    if (!Installed("edid-decode")) GTEST_SKIP() << "edid-decode is not installed";
    std::vector<std::uint8_t> bytes = display_standards::WriteEdid(EightTimings());
    bytes.resize(128);
    bytes[35] = bytes[36] = 0xFF;
    bytes[37] = 0x80;
    bytes[126] = 0;
    display_standards::SealBlock(bytes.data());
    auto accounts =
        EstablishedAccounts(RunPeer("edid-decode --long-timings " + TemporaryFile(bytes)).out);
    ASSERT_EQ(accounts.size(), 17u);
    // edid-decode puts 720x400 at 70 Hz's vertical blanking as 21/2/26; the VGA's text mode,
    // which the timing is, programs 12/2/35 of the same 449 lines (sync from line 412 to
    // 414), and that is what the table holds.
    accounts[0] = std::regex_replace(accounts[0], std::regex(" 21/2/26 P$"), " 12/2/35 P");
    for (int i = 0; i < display_standards::kEstablishedTimingCount; ++i) {
        const display_standards::KnownTiming& k = display_standards::EstablishedTiming(i);
        std::string ours =
            display_standards_test::Line(k.width, k.height, k.pixel_khz, k.h_fp, k.h_sync, k.h_bp,
                                         k.h_negative, k.v_fp, k.v_sync, k.v_bp, k.v_negative);
        if (k.interlaced) ours += " i";
        EXPECT_EQ(ours, accounts[i]) << k.source << " " << k.width << "x" << k.height;
    }
}

// A stream of zeros without end that counts what it hands out.
class EndlessZeros : public std::streambuf {
  public:
    std::size_t handed_out = 0;

  protected:
    int_type underflow() override {
        setg(buffer_, buffer_, buffer_ + sizeof buffer_);
        handed_out += sizeof buffer_;
        return 0;
    }

  private:
    char buffer_[4096] = {};
};

TEST(EdidInput, RefusesWhatNoEdidIsAndReadsNoFurther) {
    using display_standards::kLargestEdidBytes;
    auto error = [](const std::string& content) {
        const auto input = display_standards::ReadEdidInput(content);
        if (!input.error.empty()) return input.error;
        const auto read = display_standards::ReadEdid(input.bytes);
        return read.edid ? std::string("read") : read.error;
    };
    const std::vector<std::uint8_t> written = display_standards::WriteEdid(EightTimings());
    const std::string one_block(written.begin(), written.begin() + 128);
    std::string hex_dump;
    for (std::size_t i = 0; i <= kLargestEdidBytes; ++i) hex_dump += "00 ";
    const struct {
        const char* what;
        std::string content;
        const char* error;  // a part of the error; "read" when the EDID is read
    } kCases[] = {
        {"one block", one_block, "read"},
        {"256 blocks", one_block + std::string(kLargestEdidBytes - 128, '\xFF'), "read"},
        {"a byte past 256 blocks", one_block + std::string(kLargestEdidBytes - 127, '\xFF'),
         "at most 256 blocks, 32768 bytes"},
        {"a hex dump of a byte past 256 blocks", hex_dump, "at most 256 blocks, 32768 bytes"},
        {"a DisplayID section with no data block", std::string("\x10\x00\x00\x00\xF0", 5),
         "holds no data block"},
    };
    for (const auto& c : kCases)
        EXPECT_NE(error(c.content).find(c.error), std::string::npos)
            << c.what << ": " << error(c.content);

    // A stream longer than any input is refused once the limit is passed, not read to its end.
    EndlessZeros zeros;
    std::istream endless(&zeros);
    const auto input = display_standards::ReadEdidInput(endless);
    EXPECT_NE(input.error.find("longer than"), std::string::npos) << input.error;
    EXPECT_TRUE(input.bytes.empty());
    EXPECT_LE(zeros.handed_out, display_standards::kLargestEdidInput + 2 * 65536);
}

TEST(Text, FormatNeverCutsText) {
    // Around the length of a line's buffer and far past it.
    for (const std::size_t length : {0, 254, 255, 256, 257, 1000}) {
        const std::string name(length, 'x');
        EXPECT_EQ(display_standards::Format("[%s] %d", name.c_str(), 42), "[" + name + "] 42")
            << length;
    }
}

}  // namespace
