// Modelines, fb.modes entries and TIMING.INI sections: formatting, and reading one modeline
// or detailed timing with a precise account of what is wrong where.
#include "tool/exchange/modeline.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <vector>

namespace vidsyn_tool {

namespace {

constexpr int kLargestField = 32767;                 // TIMING.INI fields are signed 16-bit
constexpr std::uint32_t kLargestClockKhz = 4294967;  // the clock in Hz must fit in 32 bits

std::string Printf(const char* format, auto... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

std::string Thousandths(std::uint32_t value) {
    return Printf("%u.%03u", value / 1000, value % 1000);
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A word of the input with where it starts.
struct Word {
    std::string text;
    int line = 0;
    int column = 0;
};

InputError SyntaxError(const Word& at, std::string message) {
    return {at.line, at.column, std::move(message), false};
}

InputError TimingError(const Word& at, std::string message) {
    return {at.line, at.column, std::move(message), true};
}

// The content lines of the input (blank lines and "#" comment lines left out), split into
// words at blanks, and, when split_commas is set, at commas too.
std::vector<std::vector<Word>> ContentLines(const std::string& text, bool split_commas) {
    std::vector<std::vector<Word>> lines;
    int line_number = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        ++line_number;
        std::vector<Word> words;
        std::size_t i = start;
        while (i < end) {
            auto separator = [&](char c) {
                return std::isspace(static_cast<unsigned char>(c)) || (split_commas && c == ',');
            };
            while (i < end && separator(text[i])) ++i;
            if (i >= end) break;
            Word word{"", line_number, static_cast<int>(i - start) + 1};
            while (i < end && !separator(text[i])) word.text += text[i++];
            words.push_back(word);
        }
        if (!words.empty() && words[0].text[0] != '#') lines.push_back(words);
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

// A decimal clock in MHz ("25.175", "65", "23.75") in kHz, rounded at the fourth decimal.
std::optional<std::uint32_t> ParseClockKhz(const std::string& text) {
    std::size_t i = 0;
    std::uint64_t whole = 0;
    int digits = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
        if (digits > 6) return std::nullopt;
        whole = whole * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    std::uint64_t khz = whole * 1000;
    int decimals = 0;
    if (i < text.size() && text[i] == '.') {
        std::uint64_t scale = 100;
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            const int digit = text[i] - '0';
            if (decimals < 3) khz += static_cast<std::uint64_t>(digit) * scale, scale /= 10;
            if (decimals == 3 && digit >= 5) khz += 1;
            ++decimals;
        }
    }
    if (i != text.size() || digits + decimals == 0) return std::nullopt;
    if (khz > kLargestClockKhz) return std::nullopt;
    return static_cast<std::uint32_t>(khz);
}

// A whole number of at most 9 digits with an optional sign.
std::optional<long> ParseWhole(const std::string& text, bool sign_allowed) {
    std::size_t i = 0;
    bool negative = false;
    if (sign_allowed && !text.empty() && (text[0] == '-' || text[0] == '+'))
        negative = text[i++] == '-';
    if (i == text.size() || text.size() - i > 9) return std::nullopt;
    long value = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

// --- Modelines.

struct Edges {
    long disp = 0, sync_start = 0, sync_end = 0, total = 0;
};

// Checks one direction's four edges; words are the four words they came from.
std::optional<InputError> CheckEdges(const Edges& e, const Word* words, const char* direction) {
    if (e.disp < 1) return TimingError(words[0], Printf("the %s display is 0", direction));
    if (e.sync_start < e.disp)
        return TimingError(words[1], Printf("the %s sync starts at %ld, inside the display of %ld",
                                            direction, e.sync_start, e.disp));
    if (e.sync_end <= e.sync_start)
        return TimingError(words[2], Printf("the %s sync ends at %ld, not after its start at %ld",
                                            direction, e.sync_end, e.sync_start));
    if (e.total < e.sync_end)
        return TimingError(words[3], Printf("the %s total %ld is shorter than the sync end %ld",
                                            direction, e.total, e.sync_end));
    return std::nullopt;
}

// Reads the sync flags after the edges: exactly one polarity per direction.
std::optional<InputError> ReadFlags(const std::vector<Word>& words, std::size_t first,
                                    const Word& end_of_line, ExchangeTiming& t) {
    bool h_given = false, v_given = false;
    for (std::size_t i = first; i < words.size(); ++i) {
        const Word& w = words[i];
        const std::string flag = Lower(w.text);
        bool* given = nullptr;
        if (flag == "+hsync" || flag == "-hsync") given = &h_given, t.h_negative = flag[0] == '-';
        if (flag == "+vsync" || flag == "-vsync") given = &v_given, t.v_negative = flag[0] == '-';
        if (given) {
            if (*given) return SyntaxError(w, "\"" + w.text + "\" repeats a sync polarity");
            *given = true;
            continue;
        }
        if (flag == "interlace" || flag == "doublescan")
            return TimingError(w, "\"" + w.text +
                                      "\": the library programs only progressive "
                                      "modes with one scan per line");
        return SyntaxError(w, "\"" + w.text +
                                  "\" is not a flag TIMING.INI can hold "
                                  "(+hsync, -hsync, +vsync, -vsync)");
    }
    if (!h_given) return SyntaxError(end_of_line, "no horizontal sync polarity (+hsync or -hsync)");
    if (!v_given) return SyntaxError(end_of_line, "no vertical sync polarity (+vsync or -vsync)");
    return std::nullopt;
}

ImportResult ParseModeline(const std::vector<Word>& words) {
    std::size_t i = 0;
    if (Lower(words[0].text) == "modeline") ++i;
    if (i < words.size() && words[i].text[0] == '"') {
        // The name may hold blanks: it ends at the first word that closes the quote.
        auto closes = [&](std::size_t k) {
            const std::string& s = words[k].text;
            return s.back() == '"' && (k > i || s.size() >= 2);
        };
        std::size_t j = i;
        while (j < words.size() && !closes(j)) ++j;
        if (j == words.size())
            return {std::nullopt, SyntaxError(words[i], "the mode's name has no closing quote")};
        i = j + 1;
    }
    const Word end_of_line{"", words.back().line,
                           words.back().column + static_cast<int>(words.back().text.size())};
    if (words.size() < i + 9)
        return {std::nullopt,
                SyntaxError(end_of_line, Printf("a modeline needs the pixel clock and eight "
                                                "edges; this one has %zu numbers",
                                                words.size() - i))};
    ExchangeTiming t;
    const auto clock = ParseClockKhz(words[i].text);
    if (!clock || *clock == 0)
        return {std::nullopt, SyntaxError(words[i], "\"" + words[i].text +
                                                        "\" is not a pixel clock in MHz "
                                                        "(above 0, at most 4294.967)")};
    t.pixel_khz = *clock;
    long edge[8];
    for (int k = 0; k < 8; ++k) {
        const Word& w = words[i + 1 + k];
        const auto value = ParseWhole(w.text, false);
        if (!value) return {std::nullopt, SyntaxError(w, "\"" + w.text + "\" is not a number")};
        if (*value > kLargestField)
            return {std::nullopt, TimingError(w, Printf("%ld is larger than the %d a TIMING.INI "
                                                        "field holds",
                                                        *value, kLargestField))};
        edge[k] = *value;
    }
    const Edges h{edge[0], edge[1], edge[2], edge[3]}, v{edge[4], edge[5], edge[6], edge[7]};
    if (auto e = CheckEdges(h, &words[i + 1], "horizontal")) return {std::nullopt, *e};
    if (auto e = CheckEdges(v, &words[i + 5], "vertical")) return {std::nullopt, *e};
    if (auto e = ReadFlags(words, i + 9, end_of_line, t)) return {std::nullopt, *e};
    t.h_disp = static_cast<int>(h.disp);
    t.h_fp = static_cast<int>(h.sync_start - h.disp);
    t.h_sync = static_cast<int>(h.sync_end - h.sync_start);
    t.h_bp = static_cast<int>(h.total - h.sync_end);
    t.h_total = static_cast<int>(h.total);
    t.v_disp = static_cast<int>(v.disp);
    t.v_fp = static_cast<int>(v.sync_start - v.disp);
    t.v_sync = static_cast<int>(v.sync_end - v.sync_start);
    t.v_bp = static_cast<int>(v.total - v.sync_end);
    t.v_total = static_cast<int>(v.total);
    return {t, {}};
}

// --- Detailed timings: KEY=value pairs with TIMING.INI's keys.

enum class Field { kWhole, kPolarity, kSkew, kHz, kMhz };

struct DetailedKey {
    const char* key;
    Field kind;
    int ExchangeTiming::*member;  // null for Hz and MHz
    bool required;
};

const DetailedKey kDetailedKeys[] = {
    {"H_TOTAL", Field::kWhole, &ExchangeTiming::h_total, false},
    {"H_DISP", Field::kWhole, &ExchangeTiming::h_disp, true},
    {"H_FP", Field::kWhole, &ExchangeTiming::h_fp, true},
    {"H_SYNC", Field::kWhole, &ExchangeTiming::h_sync, true},
    {"H_BP", Field::kWhole, &ExchangeTiming::h_bp, true},
    {"H_SYNC_POL", Field::kPolarity, nullptr, true},
    {"V_TOTAL", Field::kWhole, &ExchangeTiming::v_total, false},
    {"V_DISP", Field::kWhole, &ExchangeTiming::v_disp, true},
    {"V_FP", Field::kWhole, &ExchangeTiming::v_fp, true},
    {"V_SYNC", Field::kWhole, &ExchangeTiming::v_sync, true},
    {"V_BP", Field::kWhole, &ExchangeTiming::v_bp, true},
    {"V_SYNC_POL", Field::kPolarity, nullptr, true},
    {"DISP_SKEW", Field::kSkew, &ExchangeTiming::disp_skew, false},
    {"HOR_SKEW", Field::kSkew, &ExchangeTiming::hor_skew, false},
    {"Hz", Field::kHz, nullptr, false},
    {"MHz", Field::kMhz, nullptr, true},
};

const DetailedKey* FindDetailedKey(const std::string& key) {
    for (const DetailedKey& k : kDetailedKeys)
        if (Upper(key) == Upper(k.key)) return &k;
    return nullptr;
}

// Splits "KEY=value" words, also when blanks stand around the "=" ("KEY = value").
std::optional<InputError> PairWords(const std::vector<std::vector<Word>>& lines,
                                    std::vector<std::pair<Word, Word>>& pairs) {
    std::vector<Word> words;
    for (const auto& line : lines) words.insert(words.end(), line.begin(), line.end());
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string text = words[i].text;
        Word key = words[i];
        while (text.find('=') == std::string::npos && i + 1 < words.size() &&
               words[i + 1].line == key.line && words[i + 1].text[0] == '=')
            text += words[++i].text;
        const std::size_t equals = text.find('=');
        if (equals == std::string::npos)
            return SyntaxError(key, "\"" + text + "\" is not KEY=value");
        key.text = text.substr(0, equals);
        Word value{text.substr(equals + 1), key.line, key.column + static_cast<int>(equals) + 1};
        if (value.text.empty() && i + 1 < words.size() && words[i + 1].line == key.line)
            value = words[++i];
        if (key.text.empty()) return SyntaxError(key, "a value without its key");
        if (value.text.empty()) return SyntaxError(key, key.text + " has no value");
        pairs.push_back({key, value});
    }
    return std::nullopt;
}

std::optional<InputError> StoreDetailed(const DetailedKey& k, const Word& value,
                                        ExchangeTiming& t) {
    const std::string bad = "\"" + value.text + "\" is not a value for " + k.key;
    switch (k.kind) {
        case Field::kWhole:
        case Field::kSkew: {
            const auto n = ParseWhole(value.text, k.kind == Field::kSkew);
            if (!n) return SyntaxError(value, bad);
            if (*n > kLargestField || *n < -kLargestField)
                return TimingError(value, Printf("%ld is beyond the %d a TIMING.INI field holds",
                                                 *n, kLargestField));
            t.*k.member = static_cast<int>(*n);
            return std::nullopt;
        }
        case Field::kPolarity: {
            const std::string& v = value.text;
            if (v != "0" && v != "1" && v != "+" && v != "-")
                return SyntaxError(value, bad + " (0 or + for positive, 1 or - for negative)");
            (k.key[0] == 'H' ? t.h_negative : t.v_negative) = v == "1" || v == "-";
            return std::nullopt;
        }
        case Field::kHz:
        case Field::kMhz: {
            const auto n = ParseClockKhz(value.text);
            if (!n || *n == 0) return SyntaxError(value, bad);
            if (k.kind == Field::kHz)
                t.hz_mhz = *n;
            else
                t.pixel_khz = *n;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// A given total must be the sum of its parts; a missing one is that sum.
std::optional<InputError> SettleTotal(int& total, int sum, const Word* given, const char* name,
                                      const char* parts) {
    if (!given) {
        total = sum;
        if (sum > kLargestField)
            return TimingError({}, Printf("%s = %d is larger than %d", parts, sum, kLargestField));
        return std::nullopt;
    }
    if (total != sum)
        return TimingError(*given, Printf("%s=%d, but %s = %d", name, total, parts, sum));
    return std::nullopt;
}

ImportResult ParseDetailed(const std::vector<std::vector<Word>>& lines) {
    std::vector<std::pair<Word, Word>> pairs;
    if (auto e = PairWords(lines, pairs)) return {std::nullopt, *e};
    ExchangeTiming t;
    std::map<std::string, Word> seen;
    for (const auto& [key, value] : pairs) {
        const DetailedKey* k = FindDetailedKey(key.text);
        if (!k)
            return {std::nullopt, SyntaxError(key, "\"" + key.text +
                                                       "\" is not a key of a "
                                                       "TIMING.INI section")};
        if (seen.count(k->key))
            return {std::nullopt, SyntaxError(key, std::string(k->key) + " is given twice")};
        seen[k->key] = key;
        if (auto e = StoreDetailed(*k, value, t)) return {std::nullopt, *e};
    }
    for (const DetailedKey& k : kDetailedKeys)
        if (k.required && !seen.count(k.key))
            return {std::nullopt,
                    SyntaxError({}, std::string("the detailed timing gives no ") + k.key)};
    auto given = [&](const char* key) { return seen.count(key) ? &seen[key] : nullptr; };
    if (auto e = SettleTotal(t.h_total, t.h_disp + t.h_fp + t.h_sync + t.h_bp, given("H_TOTAL"),
                             "H_TOTAL", "H_DISP + H_FP + H_SYNC + H_BP"))
        return {std::nullopt, *e};
    if (auto e = SettleTotal(t.v_total, t.v_disp + t.v_fp + t.v_sync + t.v_bp, given("V_TOTAL"),
                             "V_TOTAL", "V_DISP + V_FP + V_SYNC + V_BP"))
        return {std::nullopt, *e};
    if (std::string fault = ModelineFault(t); !fault.empty())
        return {std::nullopt, TimingError({}, fault)};
    return {t, {}};
}

}  // namespace

std::uint32_t RefreshMillihertz(const ExchangeTiming& t) {
    const std::uint64_t frame = static_cast<std::uint64_t>(t.h_total) * t.v_total;
    if (t.h_total <= 0 || t.v_total <= 0) return 0;
    return static_cast<std::uint32_t>((std::uint64_t{t.pixel_khz} * 1000000 + frame / 2) / frame);
}

std::uint32_t LineFrequencyHz(const ExchangeTiming& t) {
    if (t.h_total <= 0) return 0;
    const auto total = static_cast<std::uint64_t>(t.h_total);
    return static_cast<std::uint32_t>((std::uint64_t{t.pixel_khz} * 1000 + total / 2) / total);
}

std::string ModelineFault(const ExchangeTiming& t) {
    if (t.h_disp < 1 || t.v_disp < 1) return "the display is 0 pixels or lines wide";
    if (t.h_fp < 0 || t.h_sync < 1 || t.v_fp < 0 || t.v_sync < 1)
        return "a front porch is negative or a sync is not at least 1 wide";
    if (t.h_total < t.h_disp + t.h_fp + t.h_sync)
        return Printf("H_TOTAL %d is shorter than H_DISP + H_FP + H_SYNC = %d", t.h_total,
                      t.h_disp + t.h_fp + t.h_sync);
    if (t.v_total < t.v_disp + t.v_fp + t.v_sync)
        return Printf("V_TOTAL %d is shorter than V_DISP + V_FP + V_SYNC = %d", t.v_total,
                      t.v_disp + t.v_fp + t.v_sync);
    if (t.pixel_khz == 0) return "the pixel clock is 0";
    return "";
}

std::string FormatModeline(const ExchangeTiming& t) {
    const int hss = t.h_disp + t.h_fp, hse = hss + t.h_sync;
    const int vss = t.v_disp + t.v_fp, vse = vss + t.v_sync;
    std::string text = Printf("# %dx%d %.2f Hz hsync: %.2f kHz; pclk: %s MHz\n", t.h_disp, t.v_disp,
                              RefreshMillihertz(t) / 1000.0, LineFrequencyHz(t) / 1000.0,
                              Thousandths(t.pixel_khz).c_str());
    text +=
        Printf("Modeline \"%dx%d\"  %s  %d %d %d %d  %d %d %d %d  %chsync %cvsync\n", t.h_disp,
               t.v_disp, Thousandths(t.pixel_khz).c_str(), t.h_disp, hss, hse, t.h_total, t.v_disp,
               vss, vse, t.v_total, t.h_negative ? '-' : '+', t.v_negative ? '-' : '+');
    return text;
}

std::string FormatFbMode(const ExchangeTiming& t, int bpp) {
    const std::uint32_t refresh = RefreshMillihertz(t);
    const std::uint32_t pixclock_ps = (1000000000u + t.pixel_khz / 2) / t.pixel_khz;
    const int left = t.h_total - t.h_disp - t.h_fp - t.h_sync;
    const int upper = t.v_total - t.v_disp - t.v_fp - t.v_sync;
    std::string text = Printf("mode \"%dx%d-%u\"\n", t.h_disp, t.v_disp, (refresh + 500) / 1000);
    text += Printf("    # D: %s MHz, H: %s kHz, V: %s Hz\n", Thousandths(t.pixel_khz).c_str(),
                   Thousandths(LineFrequencyHz(t)).c_str(), Thousandths(refresh).c_str());
    text += Printf("    geometry %d %d %d %d %d\n", t.h_disp, t.v_disp, t.h_disp, t.v_disp, bpp);
    text += Printf("    timings %u %d %d %d %d %d %d\n", pixclock_ps, left, t.h_fp, upper, t.v_fp,
                   t.h_sync, t.v_sync);
    text += Printf("    hsync %s\n    vsync %s\nendmode\n", t.h_negative ? "low" : "high",
                   t.v_negative ? "low" : "high");
    return text;
}

std::string FormatTimingSection(const std::string& name, const ExchangeTiming& t) {
    std::string text = "[" + name + "]\n";
    auto line = [&](const char* key, long value) { text += Printf("%s=%ld\n", key, value); };
    line("H_TOTAL", t.h_total);
    line("H_DISP", t.h_disp);
    line("H_FP", t.h_fp);
    line("H_SYNC", t.h_sync);
    line("H_BP", t.h_bp);
    line("H_SYNC_POL", t.h_negative ? 1 : 0);
    line("V_TOTAL", t.v_total);
    line("V_DISP", t.v_disp);
    line("V_FP", t.v_fp);
    line("V_SYNC", t.v_sync);
    line("V_BP", t.v_bp);
    line("V_SYNC_POL", t.v_negative ? 1 : 0);
    line("DISP_SKEW", t.disp_skew);
    line("HOR_SKEW", t.hor_skew);
    text += "Hz=" + Thousandths(t.hz_mhz.value_or(RefreshMillihertz(t))) + "\n";
    text += "MHz=" + Thousandths(t.pixel_khz) + "\n";
    return text;
}

ImportResult ParseTimingInput(const std::string& text) {
    const auto lines = ContentLines(text, false);
    if (lines.empty()) return {std::nullopt, {0, 0, "the input holds no modeline", false}};
    bool detailed = false;
    for (const Word& w : lines[0])
        if (w.text.find('=') != std::string::npos) detailed = true;
    if (detailed) return ParseDetailed(ContentLines(text, true));
    if (lines.size() > 1)
        return {std::nullopt, SyntaxError(lines[1][0],
                                          "only one modeline is read; this line "
                                          "holds more")};
    return ParseModeline(lines[0]);
}

}  // namespace vidsyn_tool
