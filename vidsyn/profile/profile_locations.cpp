// Where each profile file lies: the installation directory (the Windows directory plus
// "\TAVK" on Windows 95, SYSTEM.INI's "tavkpath" on Windows 3.x), a subdirectory and a name.
#include "vidsyn/profile/profile_locations.h"

#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/records/display_profile.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/records/system_calls.h"

namespace vidsyn::profile {
namespace {

constexpr const char* kSystemIni = "SYSTEM.INI";
constexpr const char* kBootSection = "XBOOT.DESCRIPTION";
constexpr std::int16_t kInstallIniCode = 0x311;    // SYSTEM.INI names an install file
constexpr std::int16_t kWindows95Threshold = 800;  // codes above it use the Windows directory

struct FileLocation {
    const char* subdirectory;
    const char* name;  // null: the card file or the caller's name
};

FileLocation LocationOf(ProfileFile file) {
    switch (file) {
        case ProfileFile::kCardFile:
            return {"TIMING", nullptr};
        case ProfileFile::kMonitorFile:
            return {"TIMING", "MONITOR.INI"};
        case ProfileFile::kTimingFile:
            return {"TIMING", "TIMING.INI"};
        case ProfileFile::kInstallFile:
            return {"TIMING", "INSTALL.INI"};
        case ProfileFile::kFontFile:
            return {"FONT", "FONT.RSC"};
        case ProfileFile::kAdjustFile:
            return {"TIMING", "ADJUST.INI"};
        default:
            return {"", nullptr};  // the named file carries its own subdirectory
    }
}

}  // namespace

std::int16_t WindowsVersionCode(LibraryState& lib) {
    LocationState& location = lib.profile.location;
    if (location.version_code != -1) return location.version_code;
    char install_ini[kNameSize];
    sys::GetPrivateProfileString(lib, kBootSection, "install_ini", "", install_ini, kNameSize,
                                 kSystemIni);
    if (install_ini[0] != '\0') {
        location.version_code = kInstallIniCode;
    } else {
        const std::uint32_t version = sys::GetVersion(lib);
        const std::uint32_t major = version & 0xFFu;
        const std::uint32_t minor = (version >> 8) & 0xFFu;
        location.version_code = static_cast<std::int16_t>(major * 256u + minor);
    }
    return location.version_code;
}

const char* InstallDirectory(LibraryState& lib, DisplayProfile& profile) {
    LocationState& location = lib.profile.location;
    if (WindowsVersionCode(lib) > kWindows95Threshold) {
        char windows[kInstallDirSize];
        const std::uint16_t n = sys::GetWindowsDirectory(lib, windows, kInstallDirSize);
        if (n == 0 || n >= kInstallDirSize) windows[0] = '\0';  // too long: none
        JoinText(profile.install_dir, windows, "\\TAVK");
    } else if (!location.directory_read) {
        // Read once in the library's lifetime; later edits of SYSTEM.INI are not seen.
        sys::GetPrivateProfileString(lib, kBootSection, "tavkpath", "", profile.install_dir,
                                     kInstallDirSize, kSystemIni);
    }
    location.directory_read = true;
    return profile.install_dir;
}

const char* ProfileFilePath(LibraryState& lib, DisplayProfile& profile, ProfileFile file,
                            const char* name) {
    const FileLocation location = LocationOf(file);
    char card_file[kCardFileSize + 1];
    const char* file_name = location.name;
    if (file == ProfileFile::kCardFile) {
        // The record's field may lack its NUL; take at most its 13 bytes.
        CopyText(card_file, profile.card_file, sizeof card_file);
        file_name = card_file;
    } else if (!file_name) {
        file_name = name ? name : "";
    }
    char* path = lib.profile.location.path_text;
    const char* directory = InstallDirectory(lib, profile);
    return BuildPath(path, directory, location.subdirectory, file_name);
}

}  // namespace vidsyn::profile
