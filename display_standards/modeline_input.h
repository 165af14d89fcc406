// Reading timings from the text forms of the display world: the input split into lines of
// words with their positions, the numbers a timing is written with, and one modeline's words
// made into a timing with every check of its edges and flags, each fault with its place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display_standards/timing.h"

namespace display_standards {

// Where an input went wrong: 1-based line and column, and what is wrong.
struct InputError {
    int line = 0;
    int column = 0;
    std::string message;
    // Whether the text could be read but its timing does not hold together (or is one that
    // is not read: interlaced, larger than a timing holds), rather than the text not being a
    // timing at all.
    bool timing_fault = false;
};

// One timing found in the input, with the name the input gave it ("1024x768-60"; empty when
// it gave none) and the line it starts on.
struct ImportedTiming {
    Timing timing;
    std::string label;
    int line = 0;
};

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
    std::optional<Timing> timing;
    InputError error;  // when timing is empty
};

// A modeline's words: an optional "Modeline", an optional quoted name, the pixel clock, the
// eight edges (each at most kLargestTimingValue) and the sync flags, one polarity of each
// direction; an interlaced or double-scanned mode is refused, as a Timing is progressive.
TimingOrError ParseModelineWords(const std::vector<Word>& words);

}  // namespace display_standards
