// Reading the ranges of a monitor's Mode1 value.
#include "tool/exchange/mode1_value.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "tool/exchange/exchange_text.h"

namespace vidsyn_tool {

namespace {

std::optional<double> ReadEnd(const std::string& text) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(v > 0)) return std::nullopt;
    return v > 1000 ? v / 1000 : v;
}

}  // namespace

std::optional<Mode1Range> ReadMode1Range(const std::string& field) {
    const std::string f = TrimmedText(field);
    const std::size_t dash = f.find('-');
    const auto low = ReadEnd(f.substr(0, dash));
    const auto high = ReadEnd(dash == std::string::npos ? f : f.substr(dash + 1));
    if (!low || !high || *low > *high) return std::nullopt;
    return Mode1Range{*low, *high};
}

namespace {

std::vector<std::string> Fields(const std::string& mode1) {
    std::vector<std::string> fields;
    std::stringstream s(mode1);
    for (std::string f; std::getline(s, f, ',');) fields.push_back(f);
    return fields;
}

// A frequency given in kHz or Hz in thousandths, to the nearest; ends past 4294967 are read
// as 4294967.
std::uint32_t Thousandths(double value) {
    return static_cast<std::uint32_t>(std::lround(std::min(value, 4294967.0) * 1000));
}

}  // namespace

std::optional<MonitorRanges> ReadMode1Ranges(const std::string& mode1) {
    const std::vector<std::string> fields = Fields(mode1);
    if (fields.size() < 2) return std::nullopt;
    const auto h = ReadMode1Range(fields[0]), v = ReadMode1Range(fields[1]);
    if (!h || !v) return std::nullopt;
    // A little slack, so that 64.0000001 read from a decimal is not taken for above 64.
    auto down = [](double x) { return static_cast<int>(std::floor(x + 1e-9)); };
    auto up = [](double x) { return static_cast<int>(std::ceil(x - 1e-9)); };
    MonitorRanges r{down(h->low), up(h->high), down(v->low), up(v->high)};
    if (r.h_min_khz < 1 || r.h_max_khz > 510 || r.v_min_hz < 1 || r.v_max_hz > 510)
        return std::nullopt;
    return r;
}

Mode1Frequencies ReadMode1Frequencies(const std::string& mode1) {
    Mode1Frequencies f;
    const std::vector<std::string> fields = Fields(mode1);
    if (fields.size() > 0) f.horizontal = ReadMode1Range(fields[0]);
    if (fields.size() > 1) f.vertical = ReadMode1Range(fields[1]);
    if (f.horizontal) {
        f.ranges.h_min_hz = Thousandths(f.horizontal->low);
        f.ranges.h_max_hz = Thousandths(f.horizontal->high);
    }
    if (f.vertical) {
        f.ranges.v_min_millihertz = Thousandths(f.vertical->low);
        f.ranges.v_max_millihertz = Thousandths(f.vertical->high);
    }
    return f;
}

}  // namespace vidsyn_tool
