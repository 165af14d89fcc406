// "vidsyn --machine DIR machine restart": what Windows does on the simulated PC when it next
// starts. It carries out the "rename" section of WININIT.INI in the Windows directory: each
// entry's key names the file to replace and its value the file that takes its place (a key
// "NUL" deletes the value's file); then WININIT.INI becomes WININIT.BAK, so that the entries
// are not carried out twice.
#pragma once

#include <filesystem>
#include <iosfwd>

namespace vidsyn_tool {

// Restarts the machine in machine_dir, reporting each entry on out (as JSON when json) and
// problems on err. Returns kExitOk when every entry was carried out (or there was nothing to
// do), kExitNotFound when an entry failed, kExitUsage for an unusable machine folder.
int RestartMachine(const std::filesystem::path& machine_dir, bool json, std::ostream& out,
                   std::ostream& err);

}  // namespace vidsyn_tool
