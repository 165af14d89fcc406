// Fuzzes EDID writing against reading: what an arbitrary EDID reads as (identity, name, range
// limits, detailed timings) is written again, and the written EDID must read back as exactly
// that: the same identity, the same range limits, the timings in the same order, each as it
// was (its clock in the 10 kHz the descriptor holds).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "display_standards/edid.h"
#include "display_standards/edid_input.h"
#include "display_standards/edid_writer.h"
#include "display_standards/modeline.h"
#include "fuzz/fuzz_require.h"

namespace {

bool Letters(const std::string& s) {
    return s.size() == 3 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool SameTiming(const display_standards::Timing& a, const display_standards::Timing& b) {
    return a.h_disp == b.h_disp && a.h_fp == b.h_fp && a.h_sync == b.h_sync &&
           a.h_total == b.h_total && a.v_disp == b.v_disp && a.v_fp == b.v_fp &&
           a.v_sync == b.v_sync && a.v_total == b.v_total && a.h_negative == b.h_negative &&
           a.v_negative == b.v_negative && (a.pixel_khz + 5) / 10 * 10 == b.pixel_khz;
}

// The range limits the writer can hold: rates of 1 to 510, the clock up to 2550 MHz.
bool Writable(const display_standards::RangeLimits& r) {
    auto rate = [](int v) { return v >= 1 && v <= 510; };
    return rate(r.v_min_hz) && rate(r.v_max_hz) && rate(r.h_min_khz) && rate(r.h_max_khz) &&
           r.max_clock_mhz >= 0 && r.max_clock_mhz <= 2550 && r.max_clock_mhz % 10 == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t length) {
    const display_standards::EdidInput input =
        display_standards::ReadEdidInput(std::string(reinterpret_cast<const char*>(bytes), length));
    if (!input.error.empty()) return 0;
    const display_standards::EdidReadResult read = display_standards::ReadEdid(input.bytes);
    if (!read.edid) return 0;
    const display_standards::Edid& e = *read.edid;

    display_standards::EdidContents c;
    c.manufacturer = Letters(e.manufacturer) ? e.manufacturer : "AAA";
    c.product = e.product;
    if (!e.names.empty()) c.name = e.names[0];
    if (e.range && Writable(*e.range)) c.range = *e.range;
    for (const auto& d : e.detailed) c.timings.push_back(d.timing);
    for (const auto& t : e.extension_timings)
        if (t.detailed) c.timings.push_back(t.timing);
    std::vector<display_standards::Timing> kept;
    for (const auto& t : c.timings)
        if (display_standards::DescriptorFault(t).empty() &&
            kept.size() < display_standards::kMostWrittenTimings)
            kept.push_back(t);

    const std::vector<std::uint8_t> written = display_standards::WriteEdid(c);
    REQUIRE(written.size() == (kept.size() > display_standards::kBaseBlockTimings ? 256u : 128u));
    const display_standards::EdidReadResult back = display_standards::ReadEdid(written);
    REQUIRE(back.edid);
    const display_standards::Edid& b = *back.edid;
    REQUIRE(b.notes.empty());
    REQUIRE(b.manufacturer == c.manufacturer);
    REQUIRE(b.product == c.product);
    REQUIRE(b.preferred_timing);
    REQUIRE(b.range.has_value() == c.range.has_value());
    if (c.range) {
        REQUIRE(b.range->h_min_khz == c.range->h_min_khz &&
                b.range->h_max_khz == c.range->h_max_khz);
        REQUIRE(b.range->v_min_hz == c.range->v_min_hz && b.range->v_max_hz == c.range->v_max_hz);
        REQUIRE(b.range->max_clock_mhz == c.range->max_clock_mhz);
    }
    std::vector<display_standards::Timing> timings;
    for (const auto& d : b.detailed) timings.push_back(d.timing);
    for (const auto& t : b.extension_timings)
        if (t.detailed) timings.push_back(t.timing);
    REQUIRE(timings.size() == kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) REQUIRE(SameTiming(kept[i], timings[i]));
    return 0;
}
