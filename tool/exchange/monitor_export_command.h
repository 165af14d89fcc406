// "vidsyn monitor export FILE": the machine's monitor, as its registry and TIMING.INI
// describe it, written as a binary EDID (- for standard output).
#pragma once

#include <optional>
#include <string>

#include "display_standards/timing.h"
#include "tool/base/tool_context.h"
#include "tool/exchange/edid_override.h"
#include "vidsyn/records/library_state.h"

namespace vidsyn_tool {

// Writes the EDID to file in format; returns the tool's exit code. When the monitor was
// installed from an EDID, that EDID (kept in the registry) is the start, and only what the
// machine changed since is written anew; otherwise the EDID is built from the registry and
// TIMING.INI. Either way the range limits are widened to cover every timing written.
int RunMonitorExport(const ToolOptions& options, const std::string& file, EdidFileFormat format);

// The timing of a TIMING.INI section as the library reads it for a mode of that name (the
// base record and "MHz"), without skews or a refresh of its own; nullopt when the library
// reads none or it cannot be a modeline.
std::optional<display_standards::Timing> SectionTiming(vidsyn::LibraryState& lib,
                                                       const std::string& name);

}  // namespace vidsyn_tool
