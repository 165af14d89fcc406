// What to say when a file named on the command line cannot be read: the cause, and for a
// sample file of the checkout named from another folder, where the sample files are.
#pragma once

#include <string>

namespace vidsyn_tool {

// "cannot read FILE: no such file in /home/me" (the folder a relative name was looked for
// in), "cannot read FILE: is a folder", "cannot read FILE: permission denied"; a missing
// examples/... adds where the sample files are (the checkout's examples/, or an
// installation's share/doc/vidsyn/examples).
std::string CannotRead(const std::string& file);

}  // namespace vidsyn_tool
