// The resource script of the installer's dialog and icon, for the Windows build's resource
// compiler: the one description in setup_dialog.cpp written as a .rc file.
#pragma once

#include <string>

#include "installer/setup_dialog.h"

namespace installer {

// The committed script that the Windows build compiles; a test holds it equal to
// DialogResourceScript (and rewrites it when run with VIDSYN_WRITE_DIALOG_RC=1).
constexpr const char kDialogResourceFile[] = "win32/installer/setup_dialog.rc";

// The script: the icon resource from icon_path, then the dialog with each item as a CONTROL
// statement carrying its window class and full style bits.
std::string DialogResourceScript(const DialogTemplate& dialog, const std::string& icon_path);

}  // namespace installer
