// The installer's system layer over a machine folder of the simulated PC.
//
// Files are the DOS drives of the folder (C:\ is its sub-folder C/), shared with the
// simulated PC; the Windows directory comes from the folder's machine.ini; the program's own
// file name is the one it was started as (--module). The dialog runs its modal loop here and
// asks an InstallerUi for each button press; message boxes go to the same InstallerUi.
//
// Screen geometry: a 640 x 480 desktop, and the "System" font's base units of 8 x 16 pixels,
// so that one dialog unit is two pixels across and two down.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "installer/installer_system.h"
#include "installer/installer_ui.h"
#include "installer/instance_lock.h"
#include "simpc/dos_drives.h"

namespace installer {

// The DOS file name the installer takes as its own unless told otherwise.
constexpr const char kDefaultModuleName[] = "A:\\INSTALL.EXE";

constexpr std::int16_t kDesktopWidth = 640;
constexpr std::int16_t kDesktopHeight = 480;

class MachineSystem : public InstallerSystem {
  public:
    // Opens the machine folder and takes the instance lock. Returns null and sets error when
    // the folder does not exist, its machine.ini is malformed, or the lock file cannot be
    // made.
    static std::unique_ptr<MachineSystem> Open(const std::filesystem::path& machine_dir,
                                               std::string module_name, InstallerUi& ui,
                                               std::string& error);

    MachineSystem(const std::filesystem::path& machine_dir, std::string windows_directory,
                  std::string module_name, InstallerUi& ui);

    HINSTANCE Instance() const { return kInstance; }

    HINSTANCE PreviousInstance() override;
    int GetModuleFileName(HINSTANCE instance, char* buffer, int size) override;
    UINT GetWindowsDirectory(char* buffer, UINT size) override;
    HFILE Lopen(const char* path, int mode) override;
    HFILE Lcreat(const char* path, int attributes) override;
    UINT Lread(HFILE file, void* buffer, UINT count) override;
    UINT Lwrite(HFILE file, const void* buffer, UINT count) override;
    HFILE Lclose(HFILE file) override;
    HFILE CommitFile(HFILE file) override;
    int RemoveFile(const char* path) override;
    // Sets the entry by editing the file's lines through the file calls of this layer (so a
    // layer made by a test fails them too): every other byte stays, and the file is either
    // its old bytes or the complete new ones.
    BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                                   const char* file) override;
    // The simulated system's own renames: RenameFile (used by WritePrivateProfileString)
    // fails when the target exists, ReplaceFile puts from in the place of to in one step.
    // Both are written through.
    virtual int RenameFile(const char* from, const char* to);
    int ReplaceFile(const char* from, const char* to) override;
    bool Exists(const char* path) const { return drives_.Exists(path); }
    // The version of machine.ini with kVersionNotNt: the simulated PC runs Windows 3.x or 95,
    // never a system of the NT family.
    std::uint32_t GetVersion() override { return version_; }
    // Windows 3.x and 95 have no delayed move: always 0.
    BOOL MoveFileEx(const char* from, const char* to, std::uint32_t flags) override;
    void* LocalAlloc(UINT flags, UINT bytes) override;
    void LocalFree(void* memory) override;

    int DialogBox(HINSTANCE instance, const char* template_name, HWND parent,
                  DLGPROC procedure) override;
    BOOL EndDialog(HWND dialog, int result) override;
    void SetWindowText(HWND window, const char* text) override;
    BOOL GetWindowRect(HWND window, RECT* rect) override;
    HWND GetDesktopWindow() override { return kDesktopWindow; }
    BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) override;
    int MessageBox(HWND owner, const char* text, const char* caption, UINT type) override;

    simpc::DosDrives& drives() { return drives_; }

  private:
    static constexpr HINSTANCE kInstance = 0x1F00;
    static constexpr HINSTANCE kRunningInstance = 0x1E00;  // stands for the other instance
    static constexpr HWND kDesktopWindow = 0x0010;
    static constexpr HWND kDialogWindow = 0x0100;

    struct OpenDialog {
        bool open = false;
        bool ended = false;
        int result = 0;
        DialogScreen screen;
    };

    std::filesystem::path machine_dir_;
    simpc::DosDrives drives_;
    std::string windows_directory_;
    std::uint32_t version_ = kVersionNotNt | 95u << 8 | 3u;
    std::string module_name_;
    InstallerUi& ui_;
    std::unique_ptr<InstanceLock> lock_;
    OpenDialog dialog_;
};

}  // namespace installer
