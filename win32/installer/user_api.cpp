// USER and KERNEL for INSTALL.EXE, with the table of 16-bit window handles.
#include "win32/installer/user_api.h"

#include <windows.h>

#include <map>

namespace win32api {
namespace {

// Carries the installer's window, dialog and memory calls to Win32 while its core sees only 16-bit
// window handles. Narrow shortens a handle on the way out and records it in this table, and Widen
// looks it up on the way back. RunDialog stores the core's procedure, and DialogTrampoline feeds
// it the two messages it handles, reshaped to their 16-bit form.
std::map<std::uint16_t, HWND> windows;  // 16-bit handle -> the window it stands for
DialogProcedure16 dialog_procedure = nullptr;

// Keeps the low word: 0x000A1234 becomes 0x1234. A later window with the same low word takes over
// the entry, and null becomes 0 without one.
std::uint16_t Narrow(HWND window) {
    if (!window) return 0;
    const auto handle = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(window));
    windows[handle] = window;
    return handle;
}

// A handle that was never recorded is widened with zeros.
HWND Widen(std::uint16_t handle) {
    auto it = windows.find(handle);
    return it != windows.end() ? it->second
                               : reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
}

INT_PTR CALLBACK DialogTrampoline(HWND dialog, UINT message, WPARAM word_param, LPARAM long_param) {
    if (!dialog_procedure) return FALSE;
    if (message == WM_INITDIALOG) return dialog_procedure(Narrow(dialog), WM_INITDIALOG, 0, 0);
    if (message == WM_COMMAND) {
        // Win32 packs the notification code above the control id and gives the control's handle
        // the whole long parameter; a 16-bit program expects the handle low and the code high. Id
        // 5 with code 0x0300 from control 0x00051234 arrives as word 5 and long 0x03001234.
        const std::uint16_t control = Narrow(reinterpret_cast<HWND>(long_param));
        return dialog_procedure(Narrow(dialog), WM_COMMAND, LOWORD(word_param),
                                static_cast<std::int32_t>(MAKELONG(control, HIWORD(word_param))));
    }
    return FALSE;
}

}  // namespace

bool TakeSingleInstanceMutex(const char* name) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name);  // kept until the process ends
    // An existing name still yields a valid handle, so only the last error tells the cases apart,
    // and it must be read before any other call. A failed creation also answers false.
    return mutex && GetLastError() != ERROR_ALREADY_EXISTS;
}

int ProgramFileName(char* buffer, int size) {
    if (size <= 0) return 0;
    const DWORD length = GetModuleFileNameA(nullptr, buffer, static_cast<DWORD>(size));
    buffer[size - 1] = '\0';
    // A path that does not fit makes the system answer the full size; the result is then size - 1,
    // the characters before the terminator set above.
    return static_cast<int>(length < static_cast<DWORD>(size) ? length : size - 1);
}

int RunDialog(const char* template_name, std::uint16_t parent, DialogProcedure16 procedure) {
    // There is one slot for the procedure, so one dialog runs at a time; it is filled before the
    // modal call because WM_INITDIALOG arrives during it.
    dialog_procedure = procedure;
    const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), template_name,
                                           parent ? Widen(parent) : nullptr, DialogTrampoline, 0);
    dialog_procedure = nullptr;
    return static_cast<int>(result);
}

bool CloseDialog(std::uint16_t dialog, int result) {
    return EndDialog(Widen(dialog), result) != 0;
}

void SetTitle(std::uint16_t window, const char* text) {
    SetWindowTextA(Widen(window), text);
}

bool WindowBox(std::uint16_t window, std::int16_t box[4]) {
    RECT rect;
    if (!GetWindowRect(Widen(window), &rect)) return false;
    box[0] = static_cast<std::int16_t>(rect.left);
    box[1] = static_cast<std::int16_t>(rect.top);
    box[2] = static_cast<std::int16_t>(rect.right);
    box[3] = static_cast<std::int16_t>(rect.bottom);
    return true;
}

std::uint16_t DesktopWindow() {
    return Narrow(GetDesktopWindow());
}

bool PlaceWindow(std::uint16_t window, int x, int y, int width, int height, bool repaint) {
    return MoveWindow(Widen(window), x, y, width, height, repaint) != 0;
}

int ShowMessage(std::uint16_t owner, const char* text, const char* caption, unsigned type) {
    return MessageBoxA(owner ? Widen(owner) : nullptr, text, caption, type);
}

void* AllocateLocal(unsigned flags, unsigned bytes) {
    return reinterpret_cast<void*>(LocalAlloc(flags, bytes));
}

void FreeLocal(void* memory) {
    LocalFree(reinterpret_cast<HLOCAL>(memory));
}

}  // namespace win32api
