// INSTALL.EXE: the update installer's core on the Win32 system layer. The program's result is
// WINMAIN's: 0 when another installer is running, 1 once the dialog has closed.
#include "installer/installer_core.h"
#include "win32/installer/win32_installer_system.h"

extern "C" int __stdcall WinMain(void*, void*, char*, int show_command) {
    win32::Win32InstallerSystem system;
    return installer::WINMAIN(system, win32::kProgramInstance, system.PreviousInstance(), "",
                              show_command);
}
