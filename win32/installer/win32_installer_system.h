// The installer's system layer on a real Windows: KERNEL and USER through Win32.
//
// Windows gives a 32-bit program no previous instance, so a second installer is recognised by
// a named mutex that the first holds while it runs.
#pragma once

#include "installer/installer_system.h"

namespace win32 {

constexpr const char kInstallerMutexName[] = "VIDSYN update installer";
constexpr installer::HINSTANCE kProgramInstance = 1;  // the program's own module

class Win32InstallerSystem : public installer::InstallerSystem {
  public:
    // Takes the mutex: PreviousInstance answers whether another installer held it.
    Win32InstallerSystem();

    installer::HINSTANCE PreviousInstance() override { return previous_ ? kProgramInstance : 0; }
    int GetModuleFileName(installer::HINSTANCE instance, char* buffer, int size) override;
    installer::UINT GetWindowsDirectory(char* buffer, installer::UINT size) override;
    installer::HFILE Lopen(const char* path, int mode) override;
    installer::HFILE Lcreat(const char* path, int attributes) override;
    installer::UINT Lread(installer::HFILE file, void* buffer, installer::UINT count) override;
    installer::UINT Lwrite(installer::HFILE file, const void* buffer,
                           installer::UINT count) override;
    installer::HFILE Lclose(installer::HFILE file) override;
    installer::HFILE CommitFile(installer::HFILE file) override;
    int RemoveFile(const char* path) override;
    int ReplaceFile(const char* from, const char* to) override;
    installer::BOOL WritePrivateProfileString(const char* section, const char* key,
                                              const char* value, const char* file) override;
    std::uint32_t GetVersion() override;
    installer::BOOL MoveFileEx(const char* from, const char* to, std::uint32_t flags) override;
    void* LocalAlloc(installer::UINT flags, installer::UINT bytes) override;
    void LocalFree(void* memory) override;

    int DialogBox(installer::HINSTANCE instance, const char* template_name, installer::HWND parent,
                  installer::DLGPROC procedure) override;
    installer::BOOL EndDialog(installer::HWND dialog, int result) override;
    void SetWindowText(installer::HWND window, const char* text) override;
    installer::BOOL GetWindowRect(installer::HWND window, installer::RECT* rect) override;
    installer::HWND GetDesktopWindow() override;
    installer::BOOL MoveWindow(installer::HWND window, int x, int y, int width, int height,
                               installer::BOOL repaint) override;
    int MessageBox(installer::HWND owner, const char* text, const char* caption,
                   installer::UINT type) override;

  private:
    bool previous_ = false;
};

}  // namespace win32
