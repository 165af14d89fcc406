// The USER and KERNEL calls of INSTALL.EXE's system layer, behind names of their own:
// <windows.h> would rename the layer's DialogBox, MessageBox, GetModuleFileName and more.
// Window handles travel as the 16-bit handles the installer's core keeps; the table here
// widens each back to the window it came from.
#pragma once

#include <cstdint>

namespace win32api {

// A named mutex held for the process's life; false when another process already holds it.
bool TakeSingleInstanceMutex(const char* name);

int ProgramFileName(char* buffer, int size);

// The dialog procedure of the installer's core, with 16-bit handles and parameters.
using DialogProcedure16 = std::int16_t (*)(std::uint16_t dialog, std::uint16_t message,
                                           std::uint16_t word_param, std::int32_t long_param);
// DialogBox on the program's resource: the core's procedure sees WM_INITDIALOG and WM_COMMAND
// as a 16-bit program does (the command id as the word parameter).
int RunDialog(const char* template_name, std::uint16_t parent, DialogProcedure16 procedure);
bool CloseDialog(std::uint16_t dialog, int result);
void SetTitle(std::uint16_t window, const char* text);
bool WindowBox(std::uint16_t window, std::int16_t box[4]);  // left, top, right, bottom
std::uint16_t DesktopWindow();
bool PlaceWindow(std::uint16_t window, int x, int y, int width, int height, bool repaint);
int ShowMessage(std::uint16_t owner, const char* text, const char* caption, unsigned type);

void* AllocateLocal(unsigned flags, unsigned bytes);
void FreeLocal(void* memory);

}  // namespace win32api
