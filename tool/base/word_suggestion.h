// "Did you mean" for words the tool does not understand: the known word closest to the one
// typed, when it is close enough to be a slip of the keyboard.
#pragma once

#include <string>
#include <vector>

namespace vidsyn_tool {

// The candidate closest to word by edit distance (insertions, deletions, substitutions and
// swaps of two neighbours, each counting 1), when that distance is at most 1 for words of up
// to 4 characters and 2 for longer ones; empty otherwise or when word is itself a candidate.
std::string ClosestWord(const std::string& word, const std::vector<std::string>& candidates);

// " (did you mean \"zoom\"?)" for a close candidate, else "".
std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates);

}  // namespace vidsyn_tool
