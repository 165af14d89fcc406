// The installer's system layer: the few 16-bit Windows KERNEL and USER services the update
// installer uses, as one table of operations with the widths and error values of the Windows
// API, and the two calls of the 32-bit API (GetVersion, MoveFileEx) that let it schedule the
// update on a system of the NT family. The installer core reaches the outside world only
// through this table.
//
// Implementations: the machine-folder layer (machine_system.h), which works on a machine
// folder of the simulated PC; the in-memory system of the installer's fuzz target; and the
// Win32 layer of INSTALL.EXE (win32/installer/), which hands each operation to its Win32 call
// and recognises a previous instance by a named mutex. Nothing here names a host system, and
// nothing here belongs to the display-timing library: the installer neither links against
// nor loads it.
#pragma once

#include <cstdint>

namespace installer {

// ----- Types and constants of the system API ------------------------------------------------

using HINSTANCE = std::uint16_t;  // 0: no instance
using HWND = std::uint16_t;       // 0: no window
using HFILE = std::int16_t;
using UINT = std::uint16_t;
using WPARAM = std::uint16_t;
using LPARAM = std::int32_t;
using BOOL = std::int16_t;

constexpr HFILE HFILE_ERROR = -1;      // failure value of _lopen, _lcreat and _lclose
constexpr UINT kFileIoError = 0xFFFF;  // failure value of _lread and _lwrite
constexpr int OF_READ = 0x0000;        // _lopen access mode

// Window messages a dialog procedure receives.
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;

// Command identifiers of the two standard buttons.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Message box styles.
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_ICONSTOP = 0x0010;
constexpr UINT MB_ICONINFORMATION = 0x0040;
constexpr UINT MB_ICONMASK = 0x00F0;

// GetVersion: bit 31 is clear on the NT family (Windows NT, 2000 and later) and set on Windows
// 3.x and 9x.
constexpr std::uint32_t kVersionNotNt = 0x80000000u;

// MoveFileEx flags.
constexpr std::uint32_t MOVEFILE_REPLACE_EXISTING = 0x00000001u;
constexpr std::uint32_t MOVEFILE_DELAY_UNTIL_REBOOT = 0x00000004u;

// LocalAlloc flag: fixed memory, the handle is the address.
constexpr UINT LMEM_FIXED = 0x0000;

struct RECT {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
};

// A dialog procedure: returns non-zero when it handled the message (for WM_INITDIALOG:
// non-zero lets the system set the focus).
using DLGPROC = BOOL (*)(HWND dialog, UINT message, WPARAM word_param, LPARAM long_param);

// ----- The table of operations --------------------------------------------------------------

class InstallerSystem {
  public:
    virtual ~InstallerSystem() = default;

    // --- Instances.

    // The handle of an instance of the installer that is already running, or 0 when this is
    // the only one (the loader passes it to WinMain as the previous instance).
    virtual HINSTANCE PreviousInstance() = 0;

    // --- KERNEL. Paths are DOS paths ("C:\WINDOWS\SYSTEM\VSYNCTL.DLL").

    // GetModuleFileName: writes the full DOS name of the instance's program file into buffer
    // (size bytes, always terminated, cut to fit) and returns its length.
    virtual int GetModuleFileName(HINSTANCE instance, char* buffer, int size) = 0;
    // GetWindowsDirectory: writes the Windows directory (no trailing backslash) into buffer
    // and returns its length, or the size needed when it does not fit (and writes nothing).
    virtual UINT GetWindowsDirectory(char* buffer, UINT size) = 0;
    // _lopen: opens an existing file; returns a handle or HFILE_ERROR.
    virtual HFILE Lopen(const char* path, int mode) = 0;
    // _lcreat: creates the file, emptying it when it exists (attributes 0: normal file);
    // returns a handle open for writing or HFILE_ERROR.
    virtual HFILE Lcreat(const char* path, int attributes) = 0;
    // _lread: reads up to count bytes; returns the number read (0 at the end of the file,
    // fewer than count only there) or kFileIoError when the read fails.
    virtual UINT Lread(HFILE file, void* buffer, UINT count) = 0;
    // _lwrite: writes count bytes; returns the number written (fewer when the disk is full)
    // or kFileIoError.
    virtual UINT Lwrite(HFILE file, const void* buffer, UINT count) = 0;
    // _lclose: returns 0, or HFILE_ERROR when the handle is not open or the data could not be
    // written out.
    virtual HFILE Lclose(HFILE file) = 0;
    // Commit file (INT 21h AH=68h): writes the file's data out to the disk. Returns 0, or
    // HFILE_ERROR when the handle is not open or the data could not be written out.
    virtual HFILE CommitFile(HFILE file) = 0;
    // Deletes a file (OpenFile with OF_DELETE); returns 0 on success.
    virtual int RemoveFile(const char* path) = 0;
    // Moves the file from to the name to in one step, replacing a file of that name: to is
    // the old file or the new one whatever happens, never missing nor partial. The rename is
    // written through (on the disk when the call returns). Returns 0, or a DOS error code (2:
    // from does not exist; 5: to is read-only or not a file).
    virtual int ReplaceFile(const char* from, const char* to) = 0;
    // WritePrivateProfileString: sets key = value in the section of the INI file (a name
    // without a directory is a file in the Windows directory), replacing an existing value.
    // Returns non-zero once the file with the entry is written out to the disk, so that a
    // power loss afterwards still finds the entry.
    virtual BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                                           const char* file) = 0;
    // GetVersion as a 32-bit program sees it: the low word's low byte the major, its high byte
    // the minor Windows version, and kVersionNotNt set unless the system is of the NT family.
    virtual std::uint32_t GetVersion() = 0;
    // MoveFileEx: with MOVEFILE_DELAY_UNTIL_REBOOT, records that the system moves from to the
    // name to (replacing it with MOVEFILE_REPLACE_EXISTING) at its next start, the way the NT
    // family replaces a file in use. Returns non-zero once recorded; 0 where the system has no
    // such call (Windows 3.x and 9x) or cannot record it (no administrator rights).
    virtual BOOL MoveFileEx(const char* from, const char* to, std::uint32_t flags) = 0;
    // LocalAlloc / LocalFree on the program's local heap; LocalAlloc returns nullptr when the
    // heap has no room.
    virtual void* LocalAlloc(UINT flags, UINT bytes) = 0;
    virtual void LocalFree(void* memory) = 0;

    // --- USER.

    // DialogBox: creates the modal dialog from the program's resource template_name, sends it
    // WM_INITDIALOG, then sends WM_COMMAND with a button's id each time the user presses one
    // (Enter: the default button; Esc: IDCANCEL) until the procedure calls EndDialog. Returns
    // the result given to EndDialog, or -1 when the dialog cannot be created.
    virtual int DialogBox(HINSTANCE instance, const char* template_name, HWND parent,
                          DLGPROC procedure) = 0;
    // EndDialog: marks the modal dialog to close with result once its procedure returns.
    virtual BOOL EndDialog(HWND dialog, int result) = 0;
    virtual void SetWindowText(HWND window, const char* text) = 0;
    // GetWindowRect: the window's rectangle in screen pixels.
    virtual BOOL GetWindowRect(HWND window, RECT* rect) = 0;
    virtual HWND GetDesktopWindow() = 0;
    virtual BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) = 0;
    // MessageBox: shows text under caption with the icon and buttons of type and waits until
    // it is closed; returns the id of the button pressed (IDOK).
    virtual int MessageBox(HWND owner, const char* text, const char* caption, UINT type) = 0;
};

}  // namespace installer
