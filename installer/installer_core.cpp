// The installer's start-up, its dialog procedure and the installation itself.
#include "installer/installer_core.h"

#include <cstring>
#include <utility>

namespace installer {
namespace {

constexpr const char kLibraryFileName[] = "VSYNCTL.DLL";
constexpr const char kTemporaryTargetTail[] = "\\SYSTEM\\VSYNCTL.001";
constexpr const char kCopyTargetTail[] = "\\SYSTEM\\VSYNCTL.TMP";
constexpr const char kFinalTargetTail[] = "\\SYSTEM\\VSYNCTL.DLL";
constexpr UINT kCopyBlockBytes = 2048;

InstallerState g_state;

// Appends tail to the path held in buffer. A path that would not fit is left empty, so that
// it names no file at all rather than a shortened one.
void AppendPath(char* buffer, const char* tail) {
    std::size_t length = std::strlen(buffer);
    std::size_t tail_length = std::strlen(tail);
    if (length + tail_length >= static_cast<std::size_t>(kPathSize)) {
        buffer[0] = '\0';
        return;
    }
    std::memcpy(buffer + length, tail, tail_length + 1);
}

// The source is the program file's directory, cut just after its last backslash, followed by
// the library's file name. A program name without a backslash keeps only its first character.
void BuildSourcePath(InstallerSystem& system, HINSTANCE instance, char* source) {
    system.GetModuleFileName(instance, source, kPathSize);
    char* last_backslash = std::strrchr(source, '\\');
    if (last_backslash != nullptr)
        last_backslash[1] = '\0';
    else if (source[0] != '\0')
        source[1] = '\0';
    AppendPath(source, kLibraryFileName);
}

// The targets lie in the SYSTEM folder of the Windows directory. A Windows directory that
// does not fit the buffer leaves every target path empty.
void BuildTargetPaths(InstallerSystem& system, InstallerState& state) {
    const std::pair<char*, const char*> targets[] = {
        {state.temporary_target, kTemporaryTargetTail},
        {state.copy_target, kCopyTargetTail},
        {state.final_target, kFinalTargetTail},
    };
    for (const auto& [target, tail] : targets) {
        if (system.GetWindowsDirectory(target, kPathSize) >= kPathSize) target[0] = '\0';
        if (target[0] != '\0') AppendPath(target, tail);
    }
}

void ShowAbort(InstallerSystem& system, const char* text) {
    system.MessageBox(0, text, kAbortCaption, MB_OK | MB_ICONSTOP);
}

// Copies the source to the target in blocks until a read returns no bytes. A read that fails
// or a write that takes fewer bytes than were read ends the copy as incomplete: returns false.
bool CopyFile(InstallerSystem& system, HFILE source, HFILE target) {
    auto* buffer = static_cast<char*>(system.LocalAlloc(LMEM_FIXED, kCopyBlockBytes));
    if (buffer == nullptr) return false;
    bool complete = true;
    for (;;) {
        UINT read = system.Lread(source, buffer, kCopyBlockBytes);
        if (read == 0) break;
        if (read == kFileIoError || system.Lwrite(target, buffer, read) != read) {
            complete = false;
            break;
        }
    }
    system.LocalFree(buffer);
    return complete;
}

// Copies the source into a new file at path and writes it out to the disk. A file of that
// name, left by an installation that stopped halfway, is removed first. Returns false, with
// the partial copy removed, when any step fails.
bool CopyToNewFile(InstallerSystem& system, HFILE source, const char* path) {
    system.RemoveFile(path);
    HFILE target = system.Lcreat(path, 0);
    if (target == HFILE_ERROR) return false;
    bool complete = CopyFile(system, source, target);
    // The bytes reach the disk before the rename that makes them VSYNCTL.001.
    if (complete && system.CommitFile(target) == HFILE_ERROR) complete = false;
    if (system.Lclose(target) == HFILE_ERROR) complete = false;
    if (!complete) system.RemoveFile(path);
    return complete;
}

// Asks Windows to put the temporary target in place of the final target at its next start.
// Windows 3.x and 9x read the "rename" section of WININIT.INI at boot; the NT family never
// reads it and keeps its own list of pending moves, which MoveFileEx adds to.
bool ScheduleReplacement(InstallerSystem& system, const InstallerState& state) {
    if ((system.GetVersion() & kVersionNotNt) == 0)
        return system.MoveFileEx(state.temporary_target, state.final_target,
                                 MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING) != 0;
    return system.WritePrivateProfileString("rename", state.final_target, state.temporary_target,
                                            "WININIT.INI") != 0;
}

// The installation. The copy goes to its own name and becomes the temporary target only once
// it is complete and on the disk; then the replacement is scheduled (the WININIT.INI entry
// written, and written out, or the NT family's pending move recorded), and only then is
// success reported. An incomplete copy is never reported as success: the
// partial copy is removed, the destination message shown, and the temporary target and
// WININIT.INI left as they were. A temporary target that was put in place stays even when
// the replacement cannot be scheduled.
void RunInstallation(InstallerState& state) {
    InstallerSystem& system = *state.system;
    HFILE source = system.Lopen(state.source, OF_READ);
    if (source == HFILE_ERROR) {
        ShowAbort(system, kSourceMissingText);
        return;
    }
    bool copied = state.copy_target[0] != '\0' && state.temporary_target[0] != '\0' &&
                  CopyToNewFile(system, source, state.copy_target);
    system.Lclose(source);
    if (copied && system.ReplaceFile(state.copy_target, state.temporary_target) != 0) {
        system.RemoveFile(state.copy_target);
        copied = false;
    }
    if (!copied) {
        ShowAbort(system, kTargetFailedText);
        return;
    }
    if (!ScheduleReplacement(system, state)) {
        ShowAbort(system, kWininitFailedText);
        return;
    }
    system.MessageBox(0, kSuccessText, kSuccessCaption, MB_OK | MB_ICONINFORMATION);
}

// Moves the dialog to the middle of the desktop, keeping its size; each half is taken
// towards zero.
void CentreOnDesktop(InstallerSystem& system, HWND dialog) {
    RECT window;
    RECT desktop;
    system.GetWindowRect(dialog, &window);
    system.GetWindowRect(system.GetDesktopWindow(), &desktop);
    int width = window.right - window.left;
    int height = window.bottom - window.top;
    int x = (desktop.right - width - desktop.left) / 2;
    int y = (desktop.bottom - height - desktop.top) / 2;
    system.MoveWindow(dialog, x, y, width, height, 0);
}

}  // namespace

int WINMAIN(InstallerSystem& system, HINSTANCE instance, HINSTANCE previous_instance,
            const char* /*command_line*/, int /*show_command*/) {
    if (previous_instance != 0) return 0;
    g_state = InstallerState{};
    g_state.system = &system;
    g_state.instance = instance;
    BuildSourcePath(system, instance, g_state.source);
    BuildTargetPaths(system, g_state);
    system.DialogBox(instance, "SETUPDLG", 0, INSTALLDLG);
    return 1;
}

BOOL INSTALLDLG(HWND dialog, UINT message, WPARAM word_param, LPARAM /*long_param*/) {
    InstallerSystem& system = *g_state.system;
    if (message == WM_INITDIALOG) {
        system.SetWindowText(dialog, kDialogTitle);
        CentreOnDesktop(system, dialog);
        return 1;
    }
    if (message != WM_COMMAND) return 0;
    if (word_param == IDOK) {
        RunInstallation(g_state);
        system.EndDialog(dialog, 1);
        return 1;
    }
    if (word_param == IDCANCEL) {
        system.EndDialog(dialog, 1);
        return 1;
    }
    return 0;
}

const InstallerState& CurrentInstallerState() {
    return g_state;
}

}  // namespace installer
