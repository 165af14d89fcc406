// Fuzzes EDID reading: arbitrary bytes, as a file or standard input gives them (binary, a hex
// dump, an edid-decode decoding), through the input reader and the decoder of every block.
// Either an error that says what is wrong, or an EDID whose every timing can be written in the
// text forms, never a crash or a read past the input.
#include <cstdint>
#include <string>

#include "display_standards/edid.h"
#include "display_standards/edid_input.h"
#include "display_standards/modeline.h"
#include "display_standards/monitor_ranges.h"
#include "fuzz/fuzz_require.h"

namespace {

void WriteOut(const display_standards::Timing& t, const display_standards::Edid& e) {
    display_standards::RefreshMillihertz(t);
    display_standards::LineFrequencyHz(t);
    if (display_standards::ModelineFault(t).empty()) {
        display_standards::FormatModeline(t);
        display_standards::FormatFbMode(t, 8);
    }
    if (e.range) display_standards::CheckRanges(display_standards::RangesOf(*e.range), t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t length) {
    const std::string content(reinterpret_cast<const char*>(bytes), length);
    const display_standards::EdidInput input = display_standards::ReadEdidInput(content);
    if (!input.error.empty()) {
        REQUIRE(input.bytes.empty() || input.bytes.size() <= display_standards::kLargestEdidBytes);
        return 0;
    }
    REQUIRE(!input.bytes.empty() && input.bytes.size() <= display_standards::kLargestEdidBytes);
    const display_standards::EdidReadResult read = display_standards::ReadEdid(input.bytes);
    if (!read.edid) {
        REQUIRE(!read.error.empty());
        return 0;
    }
    const display_standards::Edid& e = *read.edid;
    REQUIRE(e.manufacturer.size() == 3 || e.manufacturer.size() == 6);
    REQUIRE(e.block_count >= 1 && e.block_count <= 256);
    for (const auto& d : e.detailed) {
        REQUIRE(d.descriptor >= 1 && d.descriptor <= 4);
        WriteOut(d.timing, e);
    }
    for (const auto& t : e.extension_timings) {
        REQUIRE(!t.source.empty());
        WriteOut(t.timing, e);
    }
    return 0;
}
