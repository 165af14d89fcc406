// The reader of "vidsyn timing import": finds every modeline and mode entry of a pasted text,
// or reads one detailed timing of KEY=value pairs.
#include "tool/exchange/timing_input.h"

#include <cctype>
#include <map>

#include "display_standards/mode_entry_input.h"
#include "tool/exchange/exchange_text.h"

namespace vidsyn_tool {

namespace {

using display_standards::ModeEntryResult;
using display_standards::OpensModeEntry;
using display_standards::ParseModeEntry;

// --- Detailed timings: KEY=value pairs with TIMING.INI's keys.

enum class Field { kWhole, kPolarity, kSkew, kHz, kMhz };

struct DetailedKey {
    const char* key;
    Field kind;
    int display_standards::Timing::*member;  // null for Hz and MHz
    bool required;
};

const DetailedKey kDetailedKeys[] = {
    {"H_TOTAL", Field::kWhole, &display_standards::Timing::h_total, false},
    {"H_DISP", Field::kWhole, &display_standards::Timing::h_disp, true},
    {"H_FP", Field::kWhole, &display_standards::Timing::h_fp, true},
    {"H_SYNC", Field::kWhole, &display_standards::Timing::h_sync, true},
    {"H_BP", Field::kWhole, &display_standards::Timing::h_bp, true},
    {"H_SYNC_POL", Field::kPolarity, nullptr, true},
    {"V_TOTAL", Field::kWhole, &display_standards::Timing::v_total, false},
    {"V_DISP", Field::kWhole, &display_standards::Timing::v_disp, true},
    {"V_FP", Field::kWhole, &display_standards::Timing::v_fp, true},
    {"V_SYNC", Field::kWhole, &display_standards::Timing::v_sync, true},
    {"V_BP", Field::kWhole, &display_standards::Timing::v_bp, true},
    {"V_SYNC_POL", Field::kPolarity, nullptr, true},
    {"DISP_SKEW", Field::kSkew, &display_standards::Timing::disp_skew, false},
    {"HOR_SKEW", Field::kSkew, &display_standards::Timing::hor_skew, false},
    {"Hz", Field::kHz, nullptr, false},
    {"MHz", Field::kMhz, nullptr, true},
};

// Both sides are put in upper case because the table itself holds mixed case: "hz" and "HZ" both
// find "Hz".
const DetailedKey* FindDetailedKey(const std::string& key) {
    for (const DetailedKey& k : kDetailedKeys)
        if (UpperText(key) == UpperText(k.key)) return &k;
    return nullptr;
}

// Splits "KEY=value" words, also when blanks stand around the "=" ("KEY = value").
std::optional<InputError> PairWords(const std::vector<InputLine>& lines,
                                    std::vector<std::pair<Word, Word>>& pairs) {
    std::vector<Word> words;
    for (const auto& line : lines)
        if (line.content()) words.insert(words.end(), line.words.begin(), line.words.end());
    // Three spellings end in the same pair. "KEY =value" is joined by the inner loop; "KEY =
    // value" becomes "KEY=" there and takes its value from the next word; "KEY= value" needs only
    // that last step.
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string text = words[i].text;
        Word key = words[i];
        // Joins only words of the same line that start with "=", so a key without a value does not
        // reach into the next line.
        while (text.find('=') == std::string::npos && i + 1 < words.size() &&
               words[i + 1].line == key.line && words[i + 1].text[0] == '=')
            text += words[++i].text;
        const std::size_t equals = text.find('=');
        if (equals == std::string::npos)
            return SyntaxError(key, "\"" + text + "\" is not KEY=value");
        key.text = text.substr(0, equals);
        // The value's column is counted on from the key, so an error can point at the value: in
        // "H_FP=x" with the key at column 1, the "=" is at offset 4 and the value at column 6.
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
                                        display_standards::Timing& t) {
    const std::string bad = "\"" + value.text + "\" is not a value for " + k.key;
    switch (k.kind) {
        case Field::kWhole:
        case Field::kSkew: {
            const auto n = ParseWhole(value.text, k.kind == Field::kSkew);
            if (!n) return SyntaxError(value, bad);
            if (*n > kLargestTimingField || *n < -kLargestTimingField)
                return TimingError(value, Format("%ld is beyond the %d a TIMING.INI field holds",
                                                 *n, kLargestTimingField));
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
                t.refresh_millihertz = *n;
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
    // A sum filled in here needs its own limit check. A given total was already checked by
    // StoreDetailed, so once it equals the sum, the sum is within the limit too.
    if (!given) {
        total = sum;
        if (sum > kLargestTimingField)
            return TimingError(
                {}, Format("%s = %d is larger than %d", parts, sum, kLargestTimingField));
        return std::nullopt;
    }
    // With 640 + 16 + 96 + 48 = 800, a given H_TOTAL of 800 passes, and 801 is reported at the
    // place where the total stands.
    if (total != sum)
        return TimingError(*given, Format("%s=%d, but %s = %d", name, total, parts, sum));
    return std::nullopt;
}

TimingOrError ParseDetailed(const std::vector<InputLine>& lines) {
    std::vector<std::pair<Word, Word>> pairs;
    if (auto e = PairWords(lines, pairs)) return {std::nullopt, *e};
    display_standards::Timing t;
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

// --- Modelines among other text.

// A line of an EDID hex dump: at least eight words, each two hexadecimal digits.
bool HexDumpLine(const InputLine& line) {
    // Eight words are asked for so that a short line with a few two-digit numbers is not taken for
    // a dump.
    if (line.words.size() < 8) return false;
    for (const Word& w : line.words)
        if (w.text.size() != 2 || !std::isxdigit(static_cast<unsigned char>(w.text[0])) ||
            !std::isxdigit(static_cast<unsigned char>(w.text[1])))
            return false;
    return true;
}

// The words that close a quoted name that starts at words[first]: the index after them.
std::optional<std::size_t> AfterQuotedName(const std::vector<Word>& words, std::size_t first) {
    if (first >= words.size() || words[first].text[0] != '"') return std::nullopt;
    for (std::size_t j = first; j < words.size(); ++j) {
        const std::string& s = words[j].text;
        // A quoted name may be spread over several words: "My mode" ends at the second. A first
        // word that is just one quote opens the name and cannot close it as well, hence the size
        // test.
        if (s.back() == '"' && (j > first || s.size() >= 2)) return j + 1;
    }
    return std::nullopt;
}

// Joins the words from first up to, but not including, end with one blank between them, then takes
// off the outer quotes if both are there.
std::string Unquoted(const std::vector<Word>& words, std::size_t first, std::size_t end) {
    std::string name;
    for (std::size_t i = first; i < end; ++i) name += (i > first ? " " : "") + words[i].text;
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    return name;
}

// The modeline a line holds: the words from where it starts, and the name it gives its mode.
struct ModelineAt {
    // Index into the line's words; ParseTimings hands everything from here on to
    // ParseModelineWords.
    std::size_t start = 0;
    std::string label;
};

// Where the modeline of a line starts, or nullopt for a line that holds none: at the word
// "Modeline" wherever it stands; else where the pixel clock and a whole number follow a
// quoted name, an unquoted name (xrandr's arguments, also after "xrandr --newmode") or
// nothing.
std::optional<ModelineAt> FindModeline(const std::vector<Word>& words) {
    // The word "Modeline" settles the matter without a look at the numbers, so a damaged line of
    // this kind reaches the parser and is reported instead of being passed over as other text.
    for (std::size_t i = 0; i < words.size(); ++i)
        if (LowerText(words[i].text) == "modeline") {
            const auto end = AfterQuotedName(words, i + 1);
            return ModelineAt{i, end ? Unquoted(words, i + 1, *end) : ""};
        }
    std::size_t i = 0;
    if (i < words.size() && LowerText(words[i].text) == "xrandr") ++i;
    if (i < words.size() && LowerText(words[i].text) == "--newmode") ++i;
    // Two numbers in a row are asked for, as a single one is common in ordinary text. The k + 1
    // test keeps both reads inside the line.
    auto numbers_at = [&](std::size_t k) {
        return k + 1 < words.size() && ParseClockKhz(words[k].text) &&
               ParseWhole(words[k + 1].text, false);
    };
    // The order of these tests matters: bare numbers first, then a quoted name, then one unquoted
    // word. In xrandr --newmode "a b" 25.175 640, i is 2, the name ends before word 4 and the
    // numbers are found there.
    if (numbers_at(i)) return ModelineAt{i, ""};
    if (const auto end = AfterQuotedName(words, i); end && numbers_at(*end))
        return ModelineAt{i, Unquoted(words, i, *end)};
    // Here the start lies behind the name, unlike for a quoted one, so the parser gets the clock
    // as its first word and the name is kept only as the label.
    if (numbers_at(i + 1)) return ModelineAt{i + 1, words[i].text};
    return std::nullopt;
}

// Collects what it can from mixed text. A timing that is readable but faulty goes to left_out and
// the search goes on; a syntax error ends it and drops the timings found so far. Lines that look
// like nothing known are skipped.
ImportResult ParseTimings(const std::vector<InputLine>& lines) {
    ImportResult result;
    // The first line that is neither blank nor a hex dump, kept for the error below when no timing
    // is found at all.
    const InputLine* first_content = nullptr;
    for (std::size_t i = 0; i < lines.size();) {
        const InputLine& line = lines[i];
        if (!line.content() || HexDumpLine(line)) {
            ++i;
            continue;
        }
        if (!first_content) first_content = &line;
        if (OpensModeEntry(line)) {
            // An entry can span several lines, so ParseModeEntry moves i itself through the
            // pointer, and the loop must not step again.
            ModeEntryResult entry = ParseModeEntry(lines, i, &i);
            if (entry.timing)
                result.timings.push_back(*entry.timing);
            else if (entry.error.timing_fault)
                result.left_out.push_back(entry.error);
            else
                return {{}, entry.error, {}};
            continue;
        }
        if (const auto at = FindModeline(line.words)) {
            // Copies the words from the start on, so that text in front of the modeline, such as a
            // log prefix, does not reach the parser.
            const std::vector<Word> words(line.words.begin() + static_cast<long>(at->start),
                                          line.words.end());
            TimingOrError read = ParseModelineWords(words);
            if (read.timing)
                result.timings.push_back({*read.timing, at->label, line.number});
            else if (read.error.timing_fault)
                result.left_out.push_back(read.error);
            else
                return {{}, read.error, {}};
        }
        ++i;
    }
    // When all timings found were faulty, the first fault also becomes the error of the whole
    // import. With at least one good timing the faults stay in left_out alone.
    if (result.timings.empty() && !result.left_out.empty()) result.error = result.left_out[0];
    if (result.timings.empty() && result.left_out.empty()) {
        // Input that is blank or only a hex dump has no word to point at, so the error carries
        // zeros for its position.
        if (!first_content) return {{}, {0, 0, "the input holds no modeline", false}, {}};
        result.error = SyntaxError(first_content->words[0],
                                   "not a modeline, fb.modes entry or detailed timing");
    }
    return result;
}

}  // namespace

// The first line with content decides the form for the whole text. An "=" in one of its words, as
// in "H_DISP=640", means a detailed timing; otherwise the text is searched for modelines and mode
// entries, and an "=" further down changes nothing.
ImportResult ParseTimingInput(const std::string& text) {
    const auto lines = SplitLines(text, false);
    for (const InputLine& line : lines) {
        if (!line.content()) continue;
        for (const Word& w : line.words)
            if (w.text.find('=') != std::string::npos) {
                // In this form the whole input is one timing, so any fault is the result's error
                // and nothing goes to left_out. The timing gets an empty label and the number of
                // the first line with content.
                TimingOrError read = ParseDetailed(SplitLines(text, true));
                if (!read.timing) return {{}, read.error, {}};
                return {{{*read.timing, "", line.number}}, {}, {}};
            }
        // Reached after the first line with content had no "=", so later lines are not looked at.
        break;
    }
    return ParseTimings(lines);
}

}  // namespace vidsyn_tool
