// The machine-folder system layer: KERNEL on the simulated PC's DOS drives, USER on an
// InstallerUi.
#include "installer/machine_system.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <system_error>

#include "installer/private_profile.h"
#include "simpc/folder_lock.h"
#include "simpc/machine_config.h"

namespace installer {
namespace {

// Looked up directly in the machine folder, not through the DOS drives.
constexpr char kMachineIniName[] = "machine.ini";

// Dialog units to pixels with the System font's 8 x 16 base units.
std::int16_t UnitsToPixelsX(int units) {
    // A horizontal dialog unit is a quarter of the base width: 200 units become 200 * 8 / 4 = 400
    // pixels. Multiplying first keeps the integer division exact.
    return static_cast<std::int16_t>(units * 8 / 4);
}
// A vertical unit is an eighth of the base height, so 67 units become 67 * 16 / 8 = 134 pixels.
std::int16_t UnitsToPixelsY(int units) {
    return static_cast<std::int16_t>(units * 16 / 8);
}

// Turns position and size into edges, with right and bottom lying just past the last pixel. The
// setup template at 22, 17 with size 200 x 67 gives left 44, top 34, right 444 and bottom 168.
RECT TemplateRect(const DialogTemplate& dialog) {
    RECT rect;
    rect.left = UnitsToPixelsX(dialog.x);
    rect.top = UnitsToPixelsY(dialog.y);
    rect.right = static_cast<std::int16_t>(rect.left + UnitsToPixelsX(dialog.width));
    rect.bottom = static_cast<std::int16_t>(rect.top + UnitsToPixelsY(dialog.height));
    return rect;
}

// A profile file named without a drive or folder lies in the Windows directory.
std::string ProfileFilePath(const std::string& windows_directory, const char* file) {
    if (std::strchr(file, '\\') != nullptr || std::strchr(file, ':') != nullptr) return file;
    return windows_directory + "\\" + file;
}

}  // namespace

std::unique_ptr<MachineSystem> MachineSystem::Open(const std::filesystem::path& machine_dir,
                                                   std::string module_name, InstallerUi& ui,
                                                   std::string& error) {
    std::error_code fs_error;
    if (!std::filesystem::is_directory(machine_dir, fs_error)) {
        error = machine_dir.string() + ": no such machine folder";
        return nullptr;
    }
    simpc::MachineConfig config;
    std::filesystem::path ini = machine_dir / kMachineIniName;
    if (std::filesystem::exists(ini, fs_error)) {
        simpc::LoadErrors errors;
        config = simpc::LoadMachineConfig(ini, errors);
        if (!errors.empty()) {
            error = errors.front().Text();
            return nullptr;
        }
    }
    auto system = std::make_unique<MachineSystem>(machine_dir, config.windows_directory,
                                                  std::move(module_name), ui);
    system->version_ = kVersionNotNt | static_cast<std::uint32_t>(config.windows_minor) << 8 |
                       config.windows_major;
    system->lock_ = std::make_unique<InstanceLock>(machine_dir);
    if (!system->lock_->opened()) {
        error = (machine_dir / kLockFileName).string() + ": cannot create the lock file";
        return nullptr;
    }
    return system;
}

MachineSystem::MachineSystem(const std::filesystem::path& machine_dir,
                             std::string windows_directory, std::string module_name,
                             InstallerUi& ui)
    : machine_dir_(machine_dir),
      drives_(machine_dir),
      windows_directory_(std::move(windows_directory)),
      module_name_(std::move(module_name)),
      ui_(ui) {}

// An object built through the constructor alone has no lock_ and therefore reports no other
// instance; only Open sets it.
HINSTANCE MachineSystem::PreviousInstance() {
    return lock_ != nullptr && !lock_->held() ? kRunningInstance : 0;
}

// Truncates to fit and always terminates when size is positive. With size 8, "A:\INSTALL.EXE" is
// cut to its first 7 characters plus the terminator, and 7 is returned. A foreign instance yields
// an empty string and 0.
int MachineSystem::GetModuleFileName(HINSTANCE instance, char* buffer, int size) {
    if (size <= 0) return 0;
    buffer[0] = '\0';
    if (instance != kInstance) return 0;
    std::size_t length = std::min(module_name_.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, module_name_.data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

// The result tells success from failure: a length below size means the path was copied, while a
// larger value is the space needed, terminator included. A 10-character directory needs size 11;
// with size 10 the call returns 11 and leaves the buffer untouched.
UINT MachineSystem::GetWindowsDirectory(char* buffer, UINT size) {
    std::size_t length = windows_directory_.size();
    if (length + 1 > size) return static_cast<UINT>(length + 1);
    std::memcpy(buffer, windows_directory_.c_str(), length + 1);
    return static_cast<UINT>(length);
}

HFILE MachineSystem::Lopen(const char* path, int mode) {
    return drives_.Lopen(path, static_cast<std::uint16_t>(mode));
}

HFILE MachineSystem::Lcreat(const char* path, int attributes) {
    return drives_.Lcreat(path, static_cast<std::uint16_t>(attributes));
}

UINT MachineSystem::Lread(HFILE file, void* buffer, UINT count) {
    return drives_.Lread(file, buffer, count);
}

UINT MachineSystem::Lwrite(HFILE file, const void* buffer, UINT count) {
    return drives_.Lwrite(file, buffer, count);
}

HFILE MachineSystem::Lclose(HFILE file) {
    return drives_.Lclose(file);
}

HFILE MachineSystem::CommitFile(HFILE file) {
    return drives_.CommitFile(file);
}

int MachineSystem::RemoveFile(const char* path) {
    return drives_.RemoveFile(path);
}

int MachineSystem::RenameFile(const char* from, const char* to) {
    return drives_.RenameFile(from, to);
}

int MachineSystem::ReplaceFile(const char* from, const char* to) {
    return drives_.ReplaceFile(from, to);
}

BOOL MachineSystem::WritePrivateProfileString(const char* section, const char* key,
                                              const char* value, const char* file) {
    if (file == nullptr) return 0;
    std::string dos_path = ProfileFilePath(windows_directory_, file);
    // Another program writing into the machine folder (a restart) waits, and is waited for,
    // but not for ever: a holder that was stopped makes the write fail, with the reason on
    // standard error, and the installer then shows its message.
    simpc::FolderLock lock(machine_dir_, simpc::kWriteLockFileName,
                           simpc::DefaultLockWait("vidsyn-installer"));
    if (!lock.held()) {
        std::cerr << "vidsyn-installer: " << lock.file().string() << " " << lock.problem()
                  << "; WININIT.INI was not written\n";
        return 0;
    }
    simpc::ForwardedFiles<MachineSystem> files(*this);
    return WriteProfileEntry(files, dos_path.c_str(), section, key, value) ? 1 : 0;
}

BOOL MachineSystem::MoveFileEx(const char* /*from*/, const char* /*to*/, std::uint32_t /*flags*/) {
    return 0;
}

// Blocks come from malloc and must go back through LocalFree, which uses the matching free.
void* MachineSystem::LocalAlloc(UINT /*flags*/, UINT bytes) {
    return std::malloc(bytes);
}

void MachineSystem::LocalFree(void* memory) {
    std::free(memory);
}

// Runs the modal loop on the caller's stack and returns the value given to EndDialog. One dialog
// can be open at a time: a nested call, an unknown template or a null procedure returns -1 before
// any state changes.
int MachineSystem::DialogBox(HINSTANCE /*instance*/, const char* template_name, HWND /*parent*/,
                             DLGPROC procedure) {
    const DialogTemplate* dialog = FindDialogTemplate(template_name);
    if (dialog == nullptr || procedure == nullptr || dialog_.open) return -1;
    // Clears the ended flag and result of an earlier dialog; a leftover ended flag would skip the
    // loop.
    dialog_ = OpenDialog{};
    dialog_.open = true;
    dialog_.screen.dialog = dialog;
    dialog_.screen.title = dialog->caption;
    dialog_.screen.rect = TemplateRect(*dialog);
    // Sent before the first wait, so a title or position set by the procedure is in the screen the
    // user first sees. If the procedure ends the dialog here, no button is asked for.
    procedure(kDialogWindow, WM_INITDIALOG, 0, 0);
    while (!dialog_.ended) {
        int id = ui_.WaitForButton(dialog_.screen);
        // A command that does not end the dialog leads to another wait, with whatever the
        // procedure changed in the screen.
        procedure(kDialogWindow, WM_COMMAND, static_cast<WPARAM>(id), 0);
    }
    ui_.CloseDialog();
    dialog_.open = false;
    return dialog_.result;
}

// Only records the request. The dialog stays open until the procedure returns and DialogBox leaves
// its loop, so window calls made after this one still work.
BOOL MachineSystem::EndDialog(HWND dialog, int result) {
    if (dialog != kDialogWindow || !dialog_.open) return 0;
    dialog_.ended = true;
    dialog_.result = result;
    return 1;
}

void MachineSystem::SetWindowText(HWND window, const char* text) {
    if (window == kDialogWindow && dialog_.open) dialog_.screen.title = text ? text : "";
}

BOOL MachineSystem::GetWindowRect(HWND window, RECT* rect) {
    if (rect == nullptr) return 0;
    // The desktop answers even with no dialog open; the dialog's rectangle exists only while it is
    // open.
    if (window == kDesktopWindow) {
        *rect = RECT{0, 0, kDesktopWidth, kDesktopHeight};
        return 1;
    }
    if (window != kDialogWindow || !dialog_.open) return 0;
    *rect = dialog_.screen.rect;
    return 1;
}

// Takes a size but stores edges. Centring a 400 x 134 dialog on the 640 x 480 desktop means x 120
// and y 173, stored as 120, 173, 520, 307. Nothing is redrawn here; the next WaitForButton
// receives the new rectangle.
BOOL MachineSystem::MoveWindow(HWND window, int x, int y, int width, int height, BOOL /*repaint*/) {
    if (window != kDialogWindow || !dialog_.open) return 0;
    dialog_.screen.rect =
        RECT{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
             static_cast<std::int16_t>(x + width), static_cast<std::int16_t>(y + height)};
    return 1;
}

int MachineSystem::MessageBox(HWND /*owner*/, const char* text, const char* caption, UINT type) {
    ui_.ShowMessage(
        MessageScreen{caption ? caption : "Error", text ? text : "", MessageIconOf(type)});
    // The user interface offers just an OK button, so the answer is the same whatever buttons type
    // asks for.
    return IDOK;
}

}  // namespace installer
