// Fuzzes the input of "timing import" (modelines, detailed timings and the other forms it
// reads) through its parser: arbitrary text gives either a timing or an error with a place
// inside the text, never a crash.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "fuzz/fuzz_machine.h"
#include "tool/exchange/modeline.h"
#include "tool/exchange/timing_input.h"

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
        const vidsyn_tool::ExchangeTiming& timing = imported.timing;
        REQUIRE(imported.line >= 1);
        vidsyn_tool::RefreshMillihertz(timing);
        vidsyn_tool::LineFrequencyHz(timing);
        vidsyn_tool::FormatTimingSection("W,H,8", timing);
        if (vidsyn_tool::ModelineFault(timing).empty()) {
            vidsyn_tool::FormatModeline(timing);
            vidsyn_tool::FormatFbMode(timing, 8);
        }
    }
    return 0;
}
