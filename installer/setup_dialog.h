// The dialog resource "SETUPDLG" and the icon resource "MyIcon", described once as data.
//
// Positions and sizes are in dialog units; styles are the Windows style bits, so that a
// Windows build can emit the same template as a real resource and the machine-folder build
// can lay the dialog out from it.
#pragma once

#include <cstdint>

namespace installer {

// Window and control style bits used by the template.
constexpr std::uint32_t WS_POPUP = 0x80000000u;
constexpr std::uint32_t WS_CHILD = 0x40000000u;
constexpr std::uint32_t WS_VISIBLE = 0x10000000u;
constexpr std::uint32_t WS_CAPTION = 0x00C00000u;
constexpr std::uint32_t WS_SYSMENU = 0x00080000u;
constexpr std::uint32_t WS_GROUP = 0x00020000u;
constexpr std::uint32_t WS_TABSTOP = 0x00010000u;
constexpr std::uint32_t DS_MODALFRAME = 0x00000080u;
constexpr std::uint32_t DS_SETFONT = 0x00000040u;
constexpr std::uint32_t BS_PUSHBUTTON = 0x00000000u;
constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x00000001u;
constexpr std::uint32_t SS_CENTER = 0x00000001u;
constexpr std::uint32_t SS_ICON = 0x00000003u;

enum class ControlClass { kButton, kStatic };

struct DialogItem {
    int id;  // -1: a static item that sends no commands
    std::int16_t x, y, width, height;
    ControlClass control_class;
    std::uint32_t style;
    const char* text;  // for an SS_ICON item: the name of the icon resource
};

struct DialogTemplate {
    const char* name;
    std::int16_t x, y, width, height;
    std::uint32_t style;
    const char* caption;  // replaced by the program before the dialog is shown
    const char* font_name;
    int font_points;
    const DialogItem* items;
    int item_count;
};

// The name of the program's icon resource and of its file beside the sources.
constexpr const char kIconResourceName[] = "MyIcon";
constexpr const char kIconFileName[] = "MyIcon.ico";

// The installer's one dialog.
const DialogTemplate& SetupDialog();

// The template of the given name (compared without regard to case), or nullptr.
const DialogTemplate* FindDialogTemplate(const char* name);

}  // namespace installer
