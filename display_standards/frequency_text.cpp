// The one rounding rule for printed frequencies.
#include "display_standards/frequency_text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace display_standards {

namespace {

struct UnitRule {
    std::uint64_t hertz_per_step;   // the last decimal's worth, as a divisor of hertz ...
    std::uint64_t steps_per_hertz;  // ... or as a multiple: one of the two is 1
    int decimals;
    const char* name;
};

UnitRule RuleOf(FrequencyUnit unit) {
    switch (unit) {
        case FrequencyUnit::kHertz:
            return {1, 100, 2, "Hz"};  // steps of 0.01 Hz
        case FrequencyUnit::kKilohertz:
            return {10, 1, 2, "kHz"};  // steps of 10 Hz
        case FrequencyUnit::kMegahertz:
            break;
    }
    return {1000, 1, 3, "MHz"};  // steps of 1 kHz
}

using Wide = unsigned __int128;

// steps printed with the rule's decimals: 5994 with 2 is "59.94".
std::string StepsText(Wide steps, int decimals) {
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(steps % 10)));
        steps /= 10;
    } while (steps != 0);
    if (digits.size() <= static_cast<std::size_t>(decimals))
        digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, '.');
    return digits;
}

}  // namespace

std::string FrequencyNumber(std::uint64_t numerator_hz, std::uint64_t denominator,
                            FrequencyUnit unit) {
    const UnitRule rule = RuleOf(unit);
    if (denominator == 0) return StepsText(0, rule.decimals);
    // steps = numerator * steps_per_hertz / (denominator * hertz_per_step), half rounded up
    // (the values are never negative, so up is away from zero). The product is taken in 128
    // bits: a numerator near 2^64 times 100 does not wrap.
    const Wide top = static_cast<Wide>(numerator_hz) * rule.steps_per_hertz;
    const Wide bottom = static_cast<Wide>(denominator) * rule.hertz_per_step;
    return StepsText((2 * top + bottom) / (2 * bottom), rule.decimals);
}

std::string FrequencyNumber(double hz, FrequencyUnit unit) {
    const UnitRule rule = RuleOf(unit);
    if (!(hz > 0) || !std::isfinite(hz)) return StepsText(0, rule.decimals);
    // std::round takes halves away from zero. Beyond 10^30 steps no clock lies; the cap keeps
    // the conversion defined.
    const double steps = std::min(std::round(hz * static_cast<double>(rule.steps_per_hertz) /
                                             static_cast<double>(rule.hertz_per_step)),
                                  1e30);
    return StepsText(static_cast<Wide>(steps), rule.decimals);
}

std::string FrequencyText(std::uint64_t numerator_hz, std::uint64_t denominator,
                          FrequencyUnit unit) {
    return FrequencyNumber(numerator_hz, denominator, unit) + " " + RuleOf(unit).name;
}

std::string FrequencyText(double hz, FrequencyUnit unit) {
    return FrequencyNumber(hz, unit) + " " + RuleOf(unit).name;
}

}  // namespace display_standards
