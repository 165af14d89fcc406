// The one rule for printed frequencies: Hz and kHz with 2 decimals, MHz with 3, halves rounded
// away from zero, from the exact value however the caller holds it.
#include "tool/base/frequency_text.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using vidsyn_tool::FrequencyText;
using vidsyn_tool::FrequencyUnit;

TEST(FrequencyText, OneRuleWhateverUnitTheValueIsHeldIn) {
    struct Case {
        std::uint64_t numerator_hz, denominator;
        FrequencyUnit unit;
        const char* text;
    };
    const Case cases[] = {
        {59940, 1000, FrequencyUnit::kHertz, "59.94 Hz"},  // millihertz
        {59935, 1000, FrequencyUnit::kHertz, "59.94 Hz"},  // a half goes up
        {59934, 1000, FrequencyUnit::kHertz, "59.93 Hz"},
        {599, 10, FrequencyUnit::kHertz, "59.90 Hz"},  // tenths of a hertz
        // 25.175 MHz over 800 x 525: 59.9405 Hz, not cut to 59.94 first and then again.
        {25175000, 800 * 525, FrequencyUnit::kHertz, "59.94 Hz"},
        {31468, 525, FrequencyUnit::kHertz, "59.94 Hz"},  // whole hertz of the line over lines
        {31468, 1, FrequencyUnit::kKilohertz, "31.47 kHz"},
        {31465, 1, FrequencyUnit::kKilohertz, "31.47 kHz"},
        {31464, 1, FrequencyUnit::kKilohertz, "31.46 kHz"},
        {484 * 100, 1, FrequencyUnit::kKilohertz, "48.40 kHz"},  // hundreds of hertz
        {40000 * 1000, 1, FrequencyUnit::kMegahertz, "40.000 MHz"},
        {39999500, 1, FrequencyUnit::kMegahertz, "40.000 MHz"},
        {39999499, 1, FrequencyUnit::kMegahertz, "39.999 MHz"},
        {7, 1000, FrequencyUnit::kHertz, "0.01 Hz"},
        {60, 0, FrequencyUnit::kHertz, "0.00 Hz"},  // no total: no frequency
        {UINT64_MAX, 1, FrequencyUnit::kHertz, "18446744073709551615.00 Hz"},  // no wrap
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrequencyText(c.numerator_hz, c.denominator, c.unit), c.text)
            << c.numerator_hz << "/" << c.denominator;
}

TEST(FrequencyText, FloatingPointValuesRoundTheSameWay) {
    EXPECT_EQ(FrequencyText(64983000.4, FrequencyUnit::kMegahertz), "64.983 MHz");
    EXPECT_EQ(FrequencyText(39999999.6, FrequencyUnit::kMegahertz), "40.000 MHz");
    EXPECT_EQ(FrequencyText(48349.9, FrequencyUnit::kKilohertz), "48.35 kHz");
    EXPECT_EQ(FrequencyText(-1.0, FrequencyUnit::kHertz), "0.00 Hz");
    EXPECT_EQ(FrequencyText(1e300, FrequencyUnit::kHertz).substr(0, 2), "10");  // capped
}

}  // namespace
