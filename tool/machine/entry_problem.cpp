// What a name of the drives is on the host.
#include "tool/machine/entry_problem.h"

#include <strings.h>

#include <filesystem>
#include <optional>

#include "simpc/dos_drives.h"

namespace vidsyn_tool {

namespace fs = std::filesystem;

std::string EntryProblem(const simpc::DosDrives& drives, const std::string& path) {
    std::optional<fs::path> host = drives.HostPath(path.c_str(), true);
    std::error_code error;
    if (!host) {
        // The drives give no host path for a name that is a link; its folder tells a link
        // from a folder that is missing.
        const std::size_t cut = path.find_last_of(drives.host_mode() ? "/" : "\\/:");
        const auto folder =
            cut == std::string::npos
                ? drives.HostPath(drives.host_mode() ? "." : "", false)
                : drives.HostPath(path.substr(0, cut + (path[cut] == ':')).c_str(), false);
        if (!folder || !fs::is_directory(*folder, error)) return "";
        const std::string name = path.substr(cut == std::string::npos ? 0 : cut + 1);
        for (fs::directory_iterator it(*folder, error), end; !error && it != end;
             it.increment(error))
            if (strcasecmp(it->path().filename().c_str(), name.c_str()) == 0) host = it->path();
        if (!host) return "";
    }
    const fs::file_status status = fs::symlink_status(*host, error);
    if (fs::is_symlink(status))
        return "it is a symbolic link, which the profile files are never read or written "
               "through: name the file it points to";
    if (fs::is_directory(status)) return "it is a folder";
    if (fs::exists(status) && (status.permissions() & fs::perms::owner_write) == fs::perms::none)
        return "it is read-only";
    return "";
}

}  // namespace vidsyn_tool
