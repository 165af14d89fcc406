// Why a file of the machine's drives cannot be written as a file, told by what its name is on
// the host: a folder, a symbolic link (which the drives never follow), a read-only file.
#pragma once

#include <string>

namespace simpc {
class DosDrives;
}

namespace vidsyn_tool {

// "it is a folder", "it is a symbolic link, ...", "it is read-only"; empty for a file that
// may be written, a name that is free, or a path the drives refuse for another reason (a
// missing folder among them).
std::string EntryProblem(const simpc::DosDrives& drives, const std::string& path);

}  // namespace vidsyn_tool
