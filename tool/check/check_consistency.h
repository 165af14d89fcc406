// The consistency checks of "vidsyn check": whether the profile files agree with each other
// the way a mode set needs them to, read through the library's own operations.
//   - the "VERSION" of the card file, MONITOR.INI and TIMING.INI;
//   - the card's data and its known DAC and clock synthesizer;
//   - per mode the card offers in "RESOLUTIONS": its TIMING.INI section and keys, the
//     totals against display + porches + sync, "Hz" against the refresh the timing gives, its
//     card file section and "pll" key, the sections of its pixel depth;
//   - every monitor section: its limits, and the modes it lists above them;
//   - the aliases of "MONITOR", and the sections of the monitors the library identified.
#pragma once

#include <string>
#include <vector>

#include "tool/check/check_findings.h"
#include "tool/check/check_reader_traps.h"

namespace vidsyn {
struct LibraryState;
}

namespace vidsyn_tool {

// The profile files of the installation; a file that could not be read is null.
struct InstallationFiles {
    const CheckedFile* card = nullptr;
    const CheckedFile* monitor = nullptr;
    const CheckedFile* timing = nullptr;
    const CheckedFile* install = nullptr;  // only on the INSTALL.INI path
};

void CheckConsistency(vidsyn::LibraryState& lib, const InstallationFiles& files,
                      Findings& findings);

// The name a listed line of a monitor section gives its mode, as the mode table takes it:
// the line after blanks and a separator, quotes left out, up to its first "=".
std::string ListedModeName(const std::string& line);

// The lines of a section as the library lists them; empty when the section is missing.
std::vector<std::string> ListSection(vidsyn::LibraryState& lib, const std::string& section,
                                     const std::string& path);

}  // namespace vidsyn_tool
