// "vidsyn machine new DIR": a machine folder of the user's own, copied from the bundled
// example machine, to edit and to run the library on with --machine DIR.
#pragma once

#include <filesystem>
#include <iosfwd>

namespace vidsyn_tool {

// Copies the folder example to a new folder dir, every file writable by its owner (an
// installed example may be read-only). Reports on out (as JSON when json) and problems on
// err. Returns kExitOk, or kExitNotFound when dir already exists or the copy failed; a copy
// that failed partway is removed.
int MakeMachineFolder(const std::filesystem::path& example, const std::filesystem::path& dir,
                      bool json, std::ostream& out, std::ostream& err);

}  // namespace vidsyn_tool
