// fb.modes entries and XFree86 Mode sections, each turned into the words of the modeline it
// stands for, so that one reader checks the edges and flags of every format.
#include "display_standards/mode_entry_input.h"

#include <map>
#include <string>

#include "display_standards/text.h"

namespace display_standards {

namespace {

// The name after "mode", quotes removed; it may hold blanks.
std::string EntryName(const InputLine& line) {
    std::string name;
    for (std::size_t i = 1; i < line.words.size(); ++i)
        name += (i > 1 ? " " : "") + line.words[i].text;
    if (name.size() >= 2 && name.back() == '"') name.pop_back();
    if (!name.empty() && name.front() == '"') name.erase(0, 1);
    return name;
}

// The lines of one entry by their keyword (lower case), the first of each kept; and the
// clock a "# D: X MHz" comment gives.
struct EntryLines {
    std::map<std::string, const InputLine*> by_keyword;
    std::optional<std::uint32_t> comment_khz;
    const InputLine* Find(const char* keyword) const {
        auto it = by_keyword.find(keyword);
        return it == by_keyword.end() ? nullptr : it->second;
    }
};

bool KnownKeyword(const std::string& k) {
    static const char* const kKeywords[] = {
        "geometry", "timings",  "hsync",    "vsync",  "csync", "gsync",     "extsync",
        "bcast",    "laced",    "double",   "nonstd", "accel", "grayscale", "rgba",
        "dotclock", "htimings", "vtimings", "flags",  "hskew", "vscan"};
    for (const char* known : kKeywords)
        if (k == known) return true;
    return false;
}

std::optional<InputError> CollectLines(const std::vector<InputLine>& lines, std::size_t first,
                                       std::size_t end, EntryLines& entry) {
    for (std::size_t i = first + 1; i < end; ++i) {
        const InputLine& line = lines[i];
        if (line.comment()) {
            const auto& w = line.words;
            if (w.size() >= 3 && (w[0].text == "#" && w[1].text == "D:"))
                entry.comment_khz = ParseClockKhz(w[2].text);
            continue;
        }
        if (!line.content()) continue;
        const std::string keyword = LowerText(line.words[0].text);
        if (!KnownKeyword(keyword))
            return SyntaxError(line.words[0], "\"" + line.words[0].text +
                                                  "\" is not a line of an fb.modes entry or "
                                                  "a Mode section");
        entry.by_keyword.emplace(keyword, &line);
    }
    return std::nullopt;
}

// The numbers after a line's keyword: exactly count of them.
std::optional<InputError> Numbers(const InputLine& line, std::size_t count,
                                  std::vector<long>& values) {
    if (line.words.size() != count + 1)
        return SyntaxError(line.words[0],
                           Format("\"%s\" takes %zu numbers; this line has %zu",
                                  line.words[0].text.c_str(), count, line.words.size() - 1));
    for (std::size_t i = 1; i <= count; ++i) {
        const auto value = ParseWhole(line.words[i].text, false);
        if (!value)
            return SyntaxError(line.words[i], "\"" + line.words[i].text + "\" is not a number");
        values.push_back(*value);
    }
    return std::nullopt;
}

// "true"/"high" of a line like "laced true" or "hsync high"; nullopt when the word is neither
// that nor its opposite.
std::optional<bool> Switch(const InputLine& line, const char* on, const char* off) {
    if (line.words.size() != 2) return std::nullopt;
    const std::string value = LowerText(line.words[1].text);
    if (value == on) return true;
    if (value == off) return false;
    return std::nullopt;
}

std::optional<InputError> CheckSwitches(const EntryLines& entry) {
    for (const auto& [keyword, line] : entry.by_keyword) {
        const bool level =
            keyword == "hsync" || keyword == "vsync" || keyword == "csync" || keyword == "gsync";
        const bool flag = keyword == "extsync" || keyword == "bcast" || keyword == "laced" ||
                          keyword == "double" || keyword == "accel" || keyword == "grayscale";
        if (!level && !flag) continue;
        const auto on = level ? Switch(*line, "high", "low") : Switch(*line, "true", "false");
        if (!on)
            return SyntaxError(line->words[0], "\"" + line->words[0].text + "\" takes " +
                                                   (level ? "high or low" : "true or false"));
        if (*on && (keyword == "laced" || keyword == "double"))
            return TimingError(line->words[0], "\"" + line->words[0].text +
                                                   " true\": only progressive modes with one "
                                                   "scan per line are read");
    }
    return std::nullopt;
}

Word At(const Word& where, std::string text) {
    return {std::move(text), where.line, where.column};
}

// The modeline words of an fb.modes entry.
std::optional<InputError> FbModeWords(const InputLine& mode_line, const EntryLines& entry,
                                      std::vector<Word>& words) {
    const InputLine* geometry = entry.Find("geometry");
    const InputLine* timings = entry.Find("timings");
    if (!geometry || !timings)
        return SyntaxError(mode_line.words[0], std::string("the fb.modes entry gives no ") +
                                                   (geometry ? "timings" : "geometry"));
    std::vector<long> g, t;
    if (auto e = Numbers(*geometry, 5, g)) return e;
    if (auto e = Numbers(*timings, 7, t)) return e;
    const long ps = t[0], left = t[1], right = t[2], upper = t[3], lower = t[4];
    const long hslen = t[5], vslen = t[6];
    if (ps == 0) return SyntaxError(timings->words[1], "pixel clock 0: the entry gives no clock");
    const long khz = (1000000000L + ps / 2) / ps;
    const auto& w = timings->words;
    words.push_back(At(w[1], ThousandthsText(static_cast<std::uint32_t>(khz))));
    // Each edge is placed at the word it comes from: display, front porch, sync, back porch.
    auto edges = [&](const Word& disp_word, long disp, long fp, long sync, long bp,
                     const Word& fp_word, const Word& sync_word, const Word& bp_word) {
        words.push_back(At(disp_word, std::to_string(disp)));
        words.push_back(At(fp_word, std::to_string(disp + fp)));
        words.push_back(At(sync_word, std::to_string(disp + fp + sync)));
        words.push_back(At(bp_word, std::to_string(disp + fp + sync + bp)));
    };
    edges(geometry->words[1], g[0], right, hslen, left, w[3], w[6], w[2]);
    edges(geometry->words[2], g[1], lower, vslen, upper, w[5], w[7], w[4]);
    for (const char* keyword : {"hsync", "vsync"}) {
        const InputLine* level = entry.Find(keyword);
        const bool high = level && Switch(*level, "high", "low").value_or(false);
        words.push_back(At(level ? level->words[0] : mode_line.words[0],
                           std::string(high ? "+" : "-") + keyword));
    }
    return std::nullopt;
}

// The modeline words of a Mode section.
std::optional<InputError> ModeSectionWords(const InputLine& mode_line, const EntryLines& entry,
                                           std::vector<Word>& words) {
    for (const char* keyword : {"dotclock", "htimings", "vtimings"}) {
        const InputLine* line = entry.Find(keyword);
        if (!line)
            return SyntaxError(mode_line.words[0], std::string("the Mode section gives no ") +
                                                       (keyword[0] == 'd'   ? "DotClock"
                                                        : keyword[0] == 'h' ? "HTimings"
                                                                            : "VTimings"));
        if (line->words.size() != (keyword[0] == 'd' ? 2u : 5u))
            return SyntaxError(line->words[0],
                               "\"" + line->words[0].text + "\" takes " +
                                   (keyword[0] == 'd' ? "one clock in MHz" : "four numbers"));
        words.insert(words.end(), line->words.begin() + 1, line->words.end());
    }
    const InputLine* flags = entry.Find("flags");
    if (!flags)
        return SyntaxError(mode_line.words[0],
                           "the Mode section gives no Flags (+HSync or "
                           "-HSync, +VSync or -VSync)");
    words.insert(words.end(), flags->words.begin() + 1, flags->words.end());
    return std::nullopt;
}

}  // namespace

bool OpensModeEntry(const InputLine& line) {
    return line.words.size() >= 2 && LowerText(line.words[0].text) == "mode" &&
           line.words[1].text[0] == '"';
}

ModeEntryResult ParseModeEntry(const std::vector<InputLine>& lines, std::size_t first,
                               std::size_t* next) {
    const InputLine& mode_line = lines[first];
    std::size_t end = first + 1;
    while (end < lines.size() &&
           !(lines[end].content() && LowerText(lines[end].words[0].text) == "endmode"))
        ++end;
    *next = end + 1;
    if (end == lines.size())
        return {std::nullopt,
                SyntaxError(mode_line.words[0],
                            "the entry \"" + EntryName(mode_line) + "\" has no endmode")};
    EntryLines entry;
    if (auto e = CollectLines(lines, first, end, entry)) return {std::nullopt, *e};
    if (auto e = CheckSwitches(entry)) return {std::nullopt, *e};
    std::vector<Word> words;
    const bool section = entry.Find("dotclock") || entry.Find("htimings") || entry.Find("vtimings");
    if (auto e = section ? ModeSectionWords(mode_line, entry, words)
                         : FbModeWords(mode_line, entry, words))
        return {std::nullopt, *e};
    TimingOrError read = ParseModelineWords(words);
    if (!read.timing) return {std::nullopt, read.error};
    Timing& t = *read.timing;
    if (entry.comment_khz) {
        const std::uint64_t apart = *entry.comment_khz > t.pixel_khz
                                        ? *entry.comment_khz - t.pixel_khz
                                        : t.pixel_khz - *entry.comment_khz;
        if (apart * 200 <= t.pixel_khz) t.pixel_khz = *entry.comment_khz;
    }
    return {ImportedTiming{t, EntryName(mode_line), mode_line.number}, {}};
}

}  // namespace display_standards
