// Fuzzes the input of "timing import" (modelines, detailed timings and the other forms it
// reads) through its parser: arbitrary text gives either a timing or an error with a place
// inside the text, never a crash.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "display_standards/modeline.h"
#include "fuzz/fuzz_machine.h"
#include "tool/exchange/timing_input.h"
#include "tool/exchange/timing_section.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t length) {
    const std::string text(reinterpret_cast<const char*>(bytes), length);
    const vidsyn_tool::ImportResult result = vidsyn_tool::ParseTimingInput(text);
    if (result.timings.empty()) {
        REQUIRE(result.error.line >= 0 && result.error.column >= 0);
        REQUIRE(!result.error.message.empty());
        return 0;
    }
    // Whatever was read can be written in every form the tool writes.
    for (const vidsyn_tool::ImportedTiming& imported : result.timings) {
        const display_standards::Timing& timing = imported.timing;
        REQUIRE(imported.line >= 1);
        display_standards::RefreshMillihertz(timing);
        display_standards::LineFrequencyHz(timing);
        vidsyn_tool::FormatTimingSection("W,H,8", timing);
        if (display_standards::ModelineFault(timing).empty()) {
            display_standards::FormatModeline(timing);
            display_standards::FormatFbMode(timing, 8);
        }
    }
    return 0;
}
