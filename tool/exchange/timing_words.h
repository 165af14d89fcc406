// The building blocks of reading timings: the input split into lines of words with their
// positions, the numbers a timing is written with, and one modeline's words made into a
// timing with every check of its edges and flags.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tool/exchange/timing_input.h"

namespace vidsyn_tool {

// TIMING.INI fields are signed 16-bit.
constexpr int kLargestTimingField = 32767;

// A word of the input with where it starts (1-based line and column).
struct Word {
    std::string text;
    int line = 0;
    int column = 0;
};

// One line of the input split into words at blanks (and at commas when asked).
struct InputLine {
    int number = 0;
    std::vector<Word> words;  // empty for a blank line
    bool comment() const { return !words.empty() && words[0].text[0] == '#'; }
    bool content() const { return !words.empty() && !comment(); }
};

std::vector<InputLine> SplitLines(const std::string& text, bool split_commas);

InputError SyntaxError(const Word& at, std::string message);
InputError TimingError(const Word& at, std::string message);

// A decimal clock in MHz ("25.175", "65", "23.75") in kHz, rounded at the fourth decimal;
// nullopt when it is not such a number or above 4294.967 MHz.
std::optional<std::uint32_t> ParseClockKhz(const std::string& text);
// A whole number of at most 9 digits with an optional sign.
std::optional<long> ParseWhole(const std::string& text, bool sign_allowed);

struct TimingOrError {
    std::optional<display_standards::Timing> timing;
    InputError error;  // when timing is empty
};

// A modeline's words: an optional "Modeline", an optional quoted name, the pixel clock, the
// eight edges and the sync flags.
TimingOrError ParseModelineWords(const std::vector<Word>& words);

}  // namespace vidsyn_tool
