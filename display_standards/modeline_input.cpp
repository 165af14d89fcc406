// Lines of words, the numbers of a timing, and one modeline's words read into a timing.
#include "display_standards/modeline_input.h"

#include <cctype>

#include "display_standards/text.h"

namespace display_standards {

namespace {

constexpr std::uint32_t kLargestClockKhz = 4294967;  // the clock in Hz must fit in 32 bits

struct Edges {
    long disp = 0, sync_start = 0, sync_end = 0, total = 0;
};

// Checks one direction's four edges; words are the four words they came from.
std::optional<InputError> CheckEdges(const Edges& e, const Word* words, const char* direction) {
    if (e.disp < 1) return TimingError(words[0], Format("the %s display is 0", direction));
    if (e.sync_start < e.disp)
        return TimingError(words[1], Format("the %s sync starts at %ld, inside the display of %ld",
                                            direction, e.sync_start, e.disp));
    if (e.sync_end <= e.sync_start)
        return TimingError(words[2], Format("the %s sync ends at %ld, not after its start at %ld",
                                            direction, e.sync_end, e.sync_start));
    if (e.total < e.sync_end)
        return TimingError(words[3], Format("the %s total %ld is shorter than the sync end %ld",
                                            direction, e.total, e.sync_end));
    return std::nullopt;
}

// A flag as it is compared: lower case, without the quotes an xorg.conf line may give it.
std::string FlagText(std::string text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return LowerText(text);
}

// Reads the sync flags after the edges: exactly one polarity per direction.
std::optional<InputError> ReadFlags(const std::vector<Word>& words, std::size_t first,
                                    const Word& end_of_line, Timing& t) {
    bool h_given = false, v_given = false;
    for (std::size_t i = first; i < words.size(); ++i) {
        const Word& w = words[i];
        const std::string flag = FlagText(w.text);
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
                                      "\": only progressive modes with one scan per line "
                                      "are read");
        return SyntaxError(w, "\"" + w.text +
                                  "\" is not a flag of a progressive timing "
                                  "(+hsync, -hsync, +vsync, -vsync)");
    }
    if (!h_given) return SyntaxError(end_of_line, "no horizontal sync polarity (+hsync or -hsync)");
    if (!v_given) return SyntaxError(end_of_line, "no vertical sync polarity (+vsync or -vsync)");
    return std::nullopt;
}

}  // namespace

InputError SyntaxError(const Word& at, std::string message) {
    return {at.line, at.column, std::move(message), false};
}

InputError TimingError(const Word& at, std::string message) {
    return {at.line, at.column, std::move(message), true};
}

std::vector<InputLine> SplitLines(const std::string& text, bool split_commas) {
    std::vector<InputLine> lines;
    auto separator = [&](char c) {
        return std::isspace(static_cast<unsigned char>(c)) || (split_commas && c == ',');
    };
    int line_number = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        InputLine line{++line_number, {}};
        std::size_t i = start;
        while (i < end) {
            while (i < end && separator(text[i])) ++i;
            if (i >= end) break;
            Word word{"", line_number, static_cast<int>(i - start) + 1};
            while (i < end && !separator(text[i])) word.text += text[i++];
            line.words.push_back(word);
        }
        lines.push_back(line);
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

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

TimingOrError ParseModelineWords(const std::vector<Word>& words) {
    std::size_t i = 0;
    if (LowerText(words[0].text) == "modeline") ++i;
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
                SyntaxError(end_of_line, Format("a modeline needs the pixel clock and eight "
                                                "edges; this one has %zu numbers",
                                                words.size() - i))};
    Timing t;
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
        if (*value > kLargestTimingValue)
            return {std::nullopt, TimingError(w, Format("%ld is larger than the %d a timing "
                                                        "holds",
                                                        *value, kLargestTimingValue))};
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

}  // namespace display_standards
