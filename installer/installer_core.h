// The update installer: copies the new VSYNCTL.DLL, found beside the installer's own program
// file, into the Windows system directory as VSYNCTL.001 and asks Windows to put it in place
// of VSYNCTL.DLL at the next start: through the "rename" section of WININIT.INI on Windows
// 3.x and 9x, and through MoveFileEx's delayed move on the NT family, which never reads
// WININIT.INI.
//
// The copy is made under a name of its own, VSYNCTL.TMP, written out to the disk and only
// then moved to VSYNCTL.001 in one step: an entry that an earlier installation left pending
// in WININIT.INI always names a complete file, the old copy or the new one, whenever this
// installation stops.
#pragma once

#include "installer/installer_system.h"

namespace installer {

constexpr int kPathSize = 128;

// The installer's state: set up by WINMAIN, used by the dialog procedure.
struct InstallerState {
    InstallerSystem* system = nullptr;
    HINSTANCE instance = 0;
    char source[kPathSize] = {};            // <program directory>VSYNCTL.DLL
    char temporary_target[kPathSize] = {};  // <Windows directory>\SYSTEM\VSYNCTL.001
    char copy_target[kPathSize] = {};       // <Windows directory>\SYSTEM\VSYNCTL.TMP
    char final_target[kPathSize] = {};      // <Windows directory>\SYSTEM\VSYNCTL.DLL
};

// The texts the installer shows.
constexpr const char kDialogTitle[] = "tavkOPAL Z7/Z9 Update V1.00";
constexpr const char kAbortCaption[] = "Installation aborted";
constexpr const char kSuccessCaption[] = "Installation successfully executed";
constexpr const char kSourceMissingText[] = "Could not read source file.";
constexpr const char kTargetFailedText[] = "Could not write destination file.";
constexpr const char kWininitFailedText[] = "Could not create windows setup instructions.";
constexpr const char kSuccessText[] =
    "You must restart your computer before the software update will take effect.";

// The program entry: returns 0 at once when another instance is running; otherwise builds
// the three paths, runs the dialog "SETUPDLG" and returns 1 once it has closed. The command
// line is not used.
int WINMAIN(InstallerSystem& system, HINSTANCE instance, HINSTANCE previous_instance,
            const char* command_line, int show_command);

// The dialog procedure of "SETUPDLG".
BOOL INSTALLDLG(HWND dialog, UINT message, WPARAM word_param, LPARAM long_param);

// The state of the last WINMAIN run.
const InstallerState& CurrentInstallerState();

}  // namespace installer
