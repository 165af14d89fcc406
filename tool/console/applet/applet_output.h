// How the control applet's console commands print: a VSC function's result with its meaning
// and the records it filled, in the driver console's style (text lines, or one JSON object),
// and the helpers the applet's command files share.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "tool/base/number_text.h"
#include "tool/console/console.h"
#include "tool/console/console_output.h"

namespace vidsyn_tool {

// "done", "no such function", "no identified card, or the adjustment is in the wrong state" ...
// Functions that return a count say so for results of 0 and above.
std::string VscMeaning(std::uint16_t function, std::int32_t result);

// The function's name for a slot number ("GetCardInfo"), or "function N" for an empty slot.
std::string VscFunctionName(std::uint16_t function);

// Prints "Name -> result meaning", the note when given, and one line per record; in JSON one
// object with "service" (the function's name), "result", "meaning", the note and the records'
// fields (the first record's at the top level, the others under their titles). For a refusal (a
// negative result) the note says why: it prints as "why: ..." and goes under "why" in JSON;
// otherwise it prints as it stands and goes under "note".
void PrintVscResult(Console& console, const std::string& name, std::uint16_t function,
                    std::int32_t result, std::initializer_list<RecordPrint> records,
                    const std::string& note = "");

// Parses "1024x768x16" or "1024,768,16".
bool ParseModeTriple(const std::string& text, std::uint16_t& width, std::uint16_t& height,
                     std::uint16_t& bpp);

}  // namespace vidsyn_tool
