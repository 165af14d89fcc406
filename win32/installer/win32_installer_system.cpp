// Each operation of the installer's system layer to its Win32 call.
#include "win32/installer/win32_installer_system.h"

#include "win32/installer/user_api.h"
#include "win32/platform/system_api.h"

namespace win32 {
using namespace installer;

// Implements the installer's system layer by handing each operation to a function of win32api,
// adapting only types and results. The constructor tries to take the named mutex and keeps the
// opposite of the answer, so PreviousInstance reports another installer whenever the mutex was not
// newly created. That answer is fixed for the object's life. Window handles pass through here in
// their narrow form and are widened on the other side.
Win32InstallerSystem::Win32InstallerSystem()
    : previous_(!win32api::TakeSingleInstanceMutex(kInstallerMutexName)) {}

// The instance is ignored: the path is that of the running program.
int Win32InstallerSystem::GetModuleFileName(HINSTANCE, char* buffer, int size) {
    return win32api::ProgramFileName(buffer, size);
}

UINT Win32InstallerSystem::GetWindowsDirectory(char* buffer, UINT size) {
    return static_cast<UINT>(win32api::WindowsDirectory(buffer, size));
}

HFILE Win32InstallerSystem::Lopen(const char* path, int mode) {
    return win32api::FileOpen(path, static_cast<std::uint16_t>(mode));
}

HFILE Win32InstallerSystem::Lcreat(const char* path, int attributes) {
    return win32api::FileCreate(path, static_cast<std::uint16_t>(attributes));
}

UINT Win32InstallerSystem::Lread(HFILE file, void* buffer, UINT count) {
    return win32api::FileRead(file, buffer, count);
}

UINT Win32InstallerSystem::Lwrite(HFILE file, const void* buffer, UINT count) {
    return win32api::FileWrite(file, buffer, count);
}

HFILE Win32InstallerSystem::Lclose(HFILE file) {
    return win32api::FileClose(file);
}

HFILE Win32InstallerSystem::CommitFile(HFILE file) {
    return win32api::FileCommit(file);
}

int Win32InstallerSystem::RemoveFile(const char* path) {
    return win32api::DeletePath(path);
}

int Win32InstallerSystem::ReplaceFile(const char* from, const char* to) {
    return win32api::ReplacePath(from, to);
}

// The entry counts as written only once the file holding it is on the disk: the system may
// keep a profile file in its cache long after WritePrivateProfileString returns.
BOOL Win32InstallerSystem::WritePrivateProfileString(const char* section, const char* key,
                                                     const char* value, const char* file) {
    if (!win32api::WriteIniString(section, key, value, file)) return 0;
    return win32api::FlushIniFile(file) ? 1 : 0;
}

std::uint32_t Win32InstallerSystem::GetVersion() {
    return win32api::SystemVersion();
}

// The installer asks only for the delayed, replacing move of the NT family.
BOOL Win32InstallerSystem::MoveFileEx(const char* from, const char* to, std::uint32_t flags) {
    if (flags != (MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING)) return 0;
    return win32api::ReplacePathAtRestart(from, to) ? 1 : 0;
}

void* Win32InstallerSystem::LocalAlloc(UINT flags, UINT bytes) {
    return win32api::AllocateLocal(flags, bytes);
}

// Takes a block that LocalAlloc above returned, since both end in the system's local heap.
void Win32InstallerSystem::LocalFree(void* memory) {
    win32api::FreeLocal(memory);
}

// The procedure goes on without a cast, so DLGPROC must stay compatible with
// win32api::DialogProcedure16. The call returns once the dialog has ended, with the result given
// to EndDialog; the template comes from the program's own module, whatever instance is passed.
int Win32InstallerSystem::DialogBox(HINSTANCE, const char* template_name, HWND parent,
                                    DLGPROC procedure) {
    return win32api::RunDialog(template_name, parent, procedure);
}

BOOL Win32InstallerSystem::EndDialog(HWND dialog, int result) {
    return win32api::CloseDialog(dialog, result) ? 1 : 0;
}

void Win32InstallerSystem::SetWindowText(HWND window, const char* text) {
    win32api::SetTitle(window, text);
}

BOOL Win32InstallerSystem::GetWindowRect(HWND window, RECT* rect) {
    std::int16_t box[4];
    // The null test comes first, and on failure the caller's rectangle stays untouched. The box
    // holds left, top, right and bottom, the order RECT is filled in.
    if (!rect || !win32api::WindowBox(window, box)) return 0;
    *rect = RECT{box[0], box[1], box[2], box[3]};
    return 1;
}

// The desktop's handle is recorded like any other, so it can be passed to GetWindowRect.
HWND Win32InstallerSystem::GetDesktopWindow() {
    return win32api::DesktopWindow();
}

BOOL Win32InstallerSystem::MoveWindow(HWND window, int x, int y, int width, int height,
                                      BOOL repaint) {
    return win32api::PlaceWindow(window, x, y, width, height, repaint != 0) ? 1 : 0;
}

// Owner 0 shows the message without an owner window.
int Win32InstallerSystem::MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    return win32api::ShowMessage(owner, text, caption, type);
}

}  // namespace win32
