// The Win32 calls the Windows back-ends make, behind names of their own.
//
// <windows.h> defines LoadLibrary, GetModuleHandle, GetPrivateProfileString and more as
// macros, which would rename the platform interface's operations of the same names. Only
// system_api.cpp includes it; everything here takes plain integer and pointer types.
//
// Handles keep the widths of the 16-bit API: files, modules and registry keys are numbered in
// tables here and mapped to the system's handles, so that a 64-bit handle never has to fit a
// 16-bit word.
#pragma once

#include <cstdint>

namespace win32api {

// --- Files: _lopen, _lcreat, _lread, _lwrite, _llseek, _lclose of KERNEL32. Handles are 5 and
// up (as DOS numbers them), at most 250 open; -1 is the failure value.
std::int16_t FileOpen(const char* path, std::uint16_t mode);
std::int16_t FileCreate(const char* path, std::uint16_t attributes);
// Returns the bytes read, or 0xFFFF on failure.
std::uint16_t FileRead(std::int16_t file, void* buffer, std::uint16_t count);
// Returns the bytes written, or 0xFFFF on failure. A count of 0 writes nothing: KERNEL32's
// _lwrite would cut the file at the current position instead.
std::uint16_t FileWrite(std::int16_t file, const void* buffer, std::uint16_t count);
std::int32_t FileSeek(std::int16_t file, std::int32_t offset, std::int16_t origin);
std::int16_t FileClose(std::int16_t file);
// DeleteFile and MoveFile (which refuses an existing target): 0 on success, else the DOS
// error: 2 the file (or its folder) is not there, 5 access denied (a target that exists).
int DeletePath(const char* path);
int MovePath(const char* from, const char* to);
// MoveFileEx replacing an existing target in one step; written through, as MovePath.
int ReplacePath(const char* from, const char* to);
// MoveFileEx with MOVEFILE_DELAY_UNTIL_REBOOT and MOVEFILE_REPLACE_EXISTING: the system puts
// from in the place of to at its next start. False when it cannot record that (no
// administrator rights, or a system without the call).
bool ReplacePathAtRestart(const char* from, const char* to);
// FlushFileBuffers on an open file: 0, or -1 for a handle that is not open or a failed flush.
std::int16_t FileCommit(std::int16_t file);

// --- Profiles and the environment.
int ReadIniString(const char* section, const char* key, const char* default_text, char* buffer,
                  int size, const char* file);
bool WriteIniString(const char* section, const char* key, const char* value, const char* file);
// Writes the INI file out to the disk: the system's profile cache first
// (WritePrivateProfileString with a null section, key and value), then the file's own buffers
// (FlushFileBuffers). A name without a folder is a file in the Windows directory. False when
// the file cannot be opened or the flush fails.
bool FlushIniFile(const char* file);
// GetPrivateProfileSection: the section's lines as "key=value" texts, each ending with a NUL
// and the list with a second one. Returns the characters copied.
int ReadIniSection(const char* section, char* buffer, int size, const char* file);
// GetWindowsDirectory: the length, or the size needed when the buffer is too small.
unsigned WindowsDirectory(char* buffer, unsigned size);
// GetVersion of the 32-bit system.
std::uint32_t SystemVersion();

// --- The lock of VSYNCTL.DLL's entries: one caller's thread at a time runs in the library,
// in the order the callers came (a ticket lock), so a caller waits at most for the calls
// that came before it. Not recursive.
void EnterLibrary();
void LeaveLibrary();

// --- Modules. Handles are 0x0100 and up; a failed load answers the 16-bit error code (2 file
// not found, 3 path not found, 8 out of memory, 11 not a valid module).
std::uint16_t ModuleLoad(const char* name);
// GetModuleHandle: the handle of a module the process has loaded, or 0.
std::uint16_t ModuleFind(const char* name);
// GetProcAddress; a name without its ANSI "A" ending (USER's "PostMessage") finds that
// function. Returns 0 when not found.
std::uintptr_t ModuleProc(std::uint16_t module, const char* name);
void ModuleFree(std::uint16_t module);

// --- Registry. Roots are the system's predefined values (0x80000002 HKEY_LOCAL_MACHINE);
// opened keys are numbered 1 and up. Results are the system's error codes.
std::int32_t RegistryOpen(std::uint32_t root, const char* subkey, std::uint32_t* result);
std::int32_t RegistryQuery(std::uint32_t key, const char* name, std::uint32_t* type,
                           std::uint8_t* data, std::uint32_t* size);
std::int32_t RegistrySet(std::uint32_t key, const char* name, std::uint32_t type,
                         const std::uint8_t* data, std::uint32_t size);
std::int32_t RegistryClose(std::uint32_t key);

}  // namespace win32api
