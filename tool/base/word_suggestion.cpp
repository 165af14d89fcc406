// Edit distance between short words, for suggestions.
#include "tool/base/word_suggestion.h"

#include <algorithm>
#include <cctype>

namespace vidsyn_tool {
namespace {

// Optimal string alignment distance, without regard to case. Words are short (command and
// option names), so the full table is small.
std::size_t Distance(const std::string& a, const std::string& b) {
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
    auto same = [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    };
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t cost = same(a[i - 1], b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[n][m];
}

}  // namespace

std::string ClosestWord(const std::string& word, const std::vector<std::string>& candidates) {
    constexpr std::size_t kLongestWord = 64;  // a longer word is no slip of the keyboard
    if (word.empty() || word.size() > kLongestWord) return "";
    const std::size_t limit = word.size() <= 4 ? 1 : 2;
    std::string best;
    std::size_t best_distance = limit + 1;
    // Of two candidates as close, one that starts with the word is the likelier: a word typed
    // short ("of" for "off", not "on").
    auto starts = [&word](const std::string& candidate) {
        return candidate.compare(0, word.size(), word) == 0;
    };
    for (const std::string& candidate : candidates) {
        if (candidate == word) return "";
        if (candidate.size() > kLongestWord) continue;
        const std::size_t distance = Distance(word, candidate);
        if (distance < best_distance ||
            (distance == best_distance && starts(candidate) && !starts(best))) {
            best = candidate;
            best_distance = distance;
        }
    }
    return best;
}

std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates) {
    const std::string closest = ClosestWord(word, candidates);
    return closest.empty() ? "" : " (did you mean \"" + closest + "\"?)";
}

}  // namespace vidsyn_tool
