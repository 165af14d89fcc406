// The dialog "SETUPDLG": a welcome text beside the program's icon, and two buttons.
#include "installer/setup_dialog.h"

#include <strings.h>

namespace installer {
namespace {

constexpr std::uint32_t kControl = WS_CHILD | WS_VISIBLE;

// Ids 1 and 2 are the Windows values of IDOK and IDCANCEL, which arrive as the WM_COMMAND
// parameter. Both static items share -1, so a lookup by that id finds the icon, the earlier one.
constexpr DialogItem kSetupItems[] = {
    {1, 34, 47, 55, 14, ControlClass::kButton, kControl | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP,
     "Install update"},
    {2, 116, 47, 55, 14, ControlClass::kButton, kControl | BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP,
     "Cancel"},
    {-1, 6, 13, 18, 20, ControlClass::kStatic, kControl | SS_ICON, kIconResourceName},
    {-1, 49, 7, 106, 17, ControlClass::kStatic, kControl | SS_CENTER | WS_GROUP,
     "Welcome to the tavkOPAL Z7/Z9 software update."},
};

// Initialised by position, so the values must follow the field order of DialogTemplate. The item
// count is computed from the array and follows when items are added.
constexpr DialogTemplate kSetupDialog = {
    "SETUPDLG",
    22,
    17,
    200,
    67,
    WS_POPUP | DS_MODALFRAME | DS_SETFONT | WS_CAPTION | WS_SYSMENU,
    "Dialog Titel",
    "System",
    8,
    kSetupItems,
    sizeof kSetupItems / sizeof kSetupItems[0],
};

}  // namespace

const DialogTemplate& SetupDialog() {
    return kSetupDialog;
}

const DialogTemplate* FindDialogTemplate(const char* name) {
    // The null test must come first, because strcasecmp needs two valid strings.
    if (name != nullptr && strcasecmp(name, kSetupDialog.name) == 0) return &kSetupDialog;
    return nullptr;
}

}  // namespace installer
