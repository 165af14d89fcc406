// USER and KERNEL for INSTALL.EXE, with the table of 16-bit window handles.
#include "win32/installer/user_api.h"

#include <windows.h>

#include <map>
#include <string>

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

// The text of a static control broken into lines at blanks only, each as wide as fits the
// control in its font, as the dialog's text has always been laid out. Left alone, the
// system may also break after a slash ("Z7/" and "Z9" on two lines).
void BreakAtBlanks(HWND control) {
    char text[512];
    const int length = GetWindowTextA(control, text, sizeof text);
    RECT room;
    if (length <= 0 || !GetClientRect(control, &room)) return;
    HDC dc = GetDC(control);
    if (!dc) return;
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    std::string lines, line;
    bool broken = false;
    const std::string all(text, static_cast<std::size_t>(length));
    for (std::size_t start = 0; start < all.size();) {
        std::size_t end = all.find(' ', start);
        if (end == std::string::npos) end = all.size();
        const std::string word = all.substr(start, end - start);
        start = end + 1;
        const std::string longer = line.empty() ? word : line + " " + word;
        SIZE size;
        if (!line.empty() &&
            GetTextExtentPoint32A(dc, longer.c_str(), static_cast<int>(longer.size()), &size) &&
            size.cx > room.right - room.left) {
            lines += line + "\r\n";
            line = word;
            broken = true;
        } else {
            line = longer;
        }
    }
    if (previous) SelectObject(dc, previous);
    ReleaseDC(control, dc);
    if (broken) SetWindowTextA(control, (lines + line).c_str());
}

BOOL CALLBACK BreakStaticText(HWND child, LPARAM) {
    char kind[16];
    const LONG_PTR style = GetWindowLongPtrA(child, GWL_STYLE);
    if (GetClassNameA(child, kind, sizeof kind) && lstrcmpiA(kind, "Static") == 0 &&
        (style & SS_TYPEMASK) <= SS_RIGHT)
        BreakAtBlanks(child);
    return TRUE;
}

INT_PTR CALLBACK DialogTrampoline(HWND dialog, UINT message, WPARAM word_param, LPARAM long_param) {
    if (!dialog_procedure) return FALSE;
    if (message == WM_INITDIALOG) {
        EnumChildWindows(dialog, BreakStaticText, 0);
        return dialog_procedure(Narrow(dialog), WM_INITDIALOG, 0, 0);
    }
    if (message == WM_COMMAND) {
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
