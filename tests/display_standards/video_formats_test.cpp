// The CTA-861 video format table against edid-decode's account of every VIC (edid-decode --vic
// N) and of the four HDMI VICs (--hdmi-vic N): size, scan, refresh, clock, porches, syncs and
// polarities. Skipped where edid-decode is not installed.
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 reports the std::function members inside std::regex as maybe uninitialized in the
// sanitizer build, a false positive within the standard library.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "display_standards/video_formats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "tests/display_standards/peer_tools.h"

namespace {

using display_standards_test::RunPeer;

bool EdidDecodeInstalled() {
    return display_standards_test::Installed("edid-decode");
}

// edid-decode's accounts, by the code they start with ("VIC 5", "HDMI VIC 1"), each as
// "1920x1080i 60 Hz 74250 kHz 88/44/148 P 2/5/15 P".
std::map<std::string, std::string> Accounts(const std::string& text) {
    const std::regex entry(
        R"(((?:HDMI )?VIC)\s+(\d+):\s+(\d+x\d+i?)\s+([\d.]+) Hz .* ([\d.]+) MHz\n)"
        R"(\s+Hfront\s+(\d+) Hsync\s+(\d+) Hback\s+(\d+) Hpol (\w)\n)"
        R"(\s+Vfront\s+(\d+) Vsync\s+(\d+) Vback\s+(\d+) Vpol (\w))");
    std::map<std::string, std::string> accounts;
    for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it) {
        const std::smatch& m = *it;
        std::ostringstream s;
        s << m[3] << " " << std::lround(std::stod(m[4])) << " Hz "
          << std::lround(std::stod(m[5]) * 1000) << " kHz " << m[6] << "/" << m[7] << "/" << m[8]
          << " " << m[9] << " " << m[10] << "/" << m[11] << "/" << m[12] << " " << m[13];
        accounts[std::string(m[1]) + " " + std::string(m[2])] = s.str();
    }
    return accounts;
}

std::string Row(const display_standards::KnownTiming& k) {
    std::ostringstream s;
    s << k.width << "x" << k.height << (k.interlaced ? "i" : "") << " " << k.refresh_hz << " Hz "
      << k.pixel_khz << " kHz " << k.h_fp << "/" << k.h_sync << "/" << k.h_bp << " "
      << (k.h_negative ? "N" : "P") << " " << k.v_fp << "/" << k.v_sync << "/" << k.v_bp << " "
      << (k.v_negative ? "N" : "P");
    return s.str();
}

TEST(VideoFormats, EveryVicIsTheOneEdidDecodeKnows) {
    if (!EdidDecodeInstalled()) GTEST_SKIP() << "edid-decode is not installed";
    const auto run = RunPeer(
        "for v in $(seq 1 127) $(seq 193 219); do edid-decode --vic $v; done; "
        "for v in 1 2 3 4; do edid-decode --hdmi-vic $v; done");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto accounts = Accounts(run.out);
    ASSERT_EQ(accounts.size(), 127u + 27u + 4u);
    int rows = 0;
    for (int vic = 0; vic <= 256; ++vic) {
        const display_standards::KnownTiming* k = display_standards::FindVideoFormat(vic);
        const auto account = accounts.find("VIC " + std::to_string(vic));
        if (account == accounts.end()) {
            EXPECT_EQ(k, nullptr) << "VIC " << vic << " names no format";
            continue;
        }
        ASSERT_NE(k, nullptr) << "VIC " << vic;
        EXPECT_EQ(std::string(k->source), "VIC " + std::to_string(vic));
        EXPECT_EQ(Row(*k), account->second) << k->source;
        ++rows;
    }
    EXPECT_EQ(rows, static_cast<int>(display_standards::VideoFormats().size()));
    for (int n = 0; n <= 5; ++n) {
        const display_standards::KnownTiming* k = display_standards::FindHdmiVideoFormat(n);
        const auto account = accounts.find("HDMI VIC " + std::to_string(n));
        ASSERT_EQ(k != nullptr, account != accounts.end()) << "HDMI VIC " << n;
        if (k) {
            EXPECT_EQ(Row(*k), account->second) << "HDMI VIC " << n;
        }
    }
}

}  // namespace

namespace {

// The standard timing a two-byte code stands for: width (byte 1 + 31) x 8, the height by the
// aspect ratio of bits 7-6 of byte 2 (16:10, 4:3, 5:4, 16:9), refresh 60 + bits 5-0.
struct StandardCode {
    int width, height, refresh_hz;
};

StandardCode Decode(int b1, int b2) {
    const int width = (b1 + 31) * 8;
    static constexpr int kAspect[4][2] = {{16, 10}, {4, 3}, {5, 4}, {16, 9}};
    const auto& a = kAspect[b2 >> 6];
    return {width, width * a[1] / a[0], (b2 & 0x3F) + 60};
}

}  // namespace

// A standard timing of a DMT mode's size and rate stands for the DMT mode its code names, as
// edid-decode --list-dmts gives the codes; the modes without a code are never its answer.
TEST(VideoFormats, StandardTimingsNameTheDmtModeOfTheirCode) {
    if (!EdidDecodeInstalled()) GTEST_SKIP() << "edid-decode is not installed";
    const std::string listing = RunPeer("edid-decode --list-dmts").out;
    const std::regex id(R"(^(DMT 0x[0-9a-f]+):)"), code(R"(STD: 0x([0-9a-f]+) 0x([0-9a-f]+))");
    int with_code = 0, without_code = 0;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m, c_bytes;
        if (!std::regex_search(line, m, id)) continue;
        const std::string dmt = m[1];
        if (!std::regex_search(line, c_bytes, code)) {
            ++without_code;
            for (const display_standards::KnownTiming& k : display_standards::DmtTimings()) {
                if (dmt != k.source) continue;
                const auto* found =
                    display_standards::FindDmtTiming(k.width, k.height, k.refresh_hz);
                EXPECT_TRUE(found == nullptr || found != &k) << dmt << " has no code";
            }
            continue;
        }
        ++with_code;
        const StandardCode c =
            Decode(std::stoi(c_bytes[1], nullptr, 16), std::stoi(c_bytes[2], nullptr, 16));
        const auto* found = display_standards::FindDmtTiming(c.width, c.height, c.refresh_hz);
        ASSERT_NE(found, nullptr) << dmt;
        EXPECT_EQ(found->source, dmt) << c.width << "x" << c.height << " at " << c.refresh_hz;
        if (found->refresh_hz != c.refresh_hz) {  // the code of another rate: its own names none
            EXPECT_EQ(display_standards::FindDmtTiming(c.width, c.height, found->refresh_hz),
                      nullptr);
        }
    }
    EXPECT_GT(with_code, 40);
    EXPECT_GT(without_code, 30);
}
