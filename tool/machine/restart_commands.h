// "vidsyn --machine DIR machine restart": what Windows does on the simulated PC when it next
// starts. It carries out the "rename" section of WININIT.INI in the Windows directory: each
// entry's key names the file to replace and its value the file that takes its place (a key
// "NUL" deletes the value's file), each in one step so that a failed entry leaves its target
// as it was; then WININIT.INI becomes WININIT.BAK, so that the entries are not carried out
// twice. An entry whose file is already gone counts as done. When an entry fails, WININIT.INI
// stays with the entries that failed (every other byte of it kept) for the next restart.
//
// While it runs, the restart keeps WININIT.INI as it found it in WININIT.RUN (which becomes
// WININIT.BAK) and takes the entries it has carried out out of WININIT.INI as it goes, so that
// a restart that stopped at any point (a crash, a power loss) and is run again ends as one
// that never stopped.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace simpc {
class DosFiles;
}

namespace vidsyn_tool {

// Restarts the machine in machine_dir, reporting each entry on out (as JSON when json) and
// problems on err. Returns kExitOk when every entry was carried out (or there was nothing to
// do), kExitNotFound when an entry failed or WININIT.INI could not be read, removed or
// rewritten, kExitUsage for an unusable machine folder. Holds the folder's write lock.

int RestartMachine(const std::filesystem::path& machine_dir, bool json, std::ostream& out,
                   std::ostream& err);

// The restart's work on WININIT.INI in the Windows directory, through files.
int CarryOutWininit(simpc::DosFiles& files, const std::string& windows_directory, bool json,
                    std::ostream& out, std::ostream& err);

}  // namespace vidsyn_tool
