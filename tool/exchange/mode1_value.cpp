// Reading the ranges of a monitor's Mode1 value.
#include "tool/exchange/mode1_value.h"

#include <cmath>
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

std::optional<MonitorRanges> ReadMode1Ranges(const std::string& mode1) {
    std::vector<std::string> fields;
    std::stringstream s(mode1);
    for (std::string f; std::getline(s, f, ',');) fields.push_back(f);
    if (fields.size() < 2) return std::nullopt;
    const auto h = ReadMode1Range(fields[0]), v = ReadMode1Range(fields[1]);
    if (!h || !v) return std::nullopt;
    MonitorRanges r{static_cast<int>(std::lround(h->low)), static_cast<int>(std::lround(h->high)),
                    static_cast<int>(std::lround(v->low)), static_cast<int>(std::lround(v->high))};
    if (r.h_min_khz < 1 || r.h_max_khz > 510 || r.v_min_hz < 1 || r.v_max_hz > 510)
        return std::nullopt;
    return r;
}

}  // namespace vidsyn_tool
