// The card file's register-definition scripts: register lines (CRT controller or memory-
// mapped register, then values), "SR" lists of sequencer values, and the phased lines whose
// columns hold one value per power phase. Scripts are looked up in three scopes, always in
// the order [REGDEF], the pixel-depth section, the mode section.
#pragma once

#include <cstdint>

#include "vidsyn/records/forward_declarations.h"

namespace vidsyn::hardware {

// Runs every register line of a section once with its first value. 1 when the section is
// missing or empty, 0 after running it.
std::int16_t RunRegisterScript(LibraryState& lib, DisplayProfile& profile, const char* section);
// Writes the section's "SR" list of index and value pairs. 1 when there is no "SR" key.
std::int16_t RunSequencerList(LibraryState& lib, DisplayProfile& profile, const char* section);
// Runs the memory-mapped lines of a section for one phase column (0 to 2). 1 when the
// section was found and run, 0 when it is missing.
std::int16_t RunPhasedScript(LibraryState& lib, DisplayProfile& profile, const char* section,
                             std::uint16_t column);
// RunPhasedScript for the three scopes in order.
void RunPhasedScripts(LibraryState& lib, DisplayProfile& profile, std::uint16_t column);

}  // namespace vidsyn::hardware
