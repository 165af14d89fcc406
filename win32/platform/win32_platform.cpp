// The Win32 platform: each operation to its Win32 call (system_api.h) or to the hardware.
#include "win32/platform/win32_platform.h"

#include <utility>

#include "win32/platform/system_api.h"

namespace win32 {
using namespace vidsyn;

namespace {

// "hw_detect" of tavkhw.dll and USER's PostMessage, with the system's calling convention.
using HwDetectFunction = std::uint16_t(__stdcall*)(std::uint16_t function, std::uint16_t w1,
                                                   std::uint16_t w2, std::uint16_t w3,
                                                   void* buffer);
using PostMessageFunction = int(__stdcall*)(void* window, unsigned message,
                                            std::uintptr_t word_param, std::intptr_t long_param);

}  // namespace

std::uint32_t SixteenBitVersion(std::uint32_t system_version) {
    // The low byte is the major version and the next byte the minor one; the masks drop the upper
    // half of the system's value.
    const std::uint32_t major = system_version & 0xFFu;
    const std::uint32_t minor = (system_version >> 8) & 0xFFu;
    // The low word 0x5F03 reads as major 3, minor 0x5F, which is 95; the high word 0x0700 is the
    // DOS version, major byte first.
    if (major >= 4) return 0x07005F03u;  // 3.95 on DOS 7.00
    // Windows keeps its major version in the low byte, DOS in the high one, and 0x16 is 22. A
    // system at 3.10 therefore answers 0x06160A03.
    return 0x06160000u | minor << 8 | major;
}

Win32Platform::Win32Platform(simpc::MachineConfig card_config)
    : SimulatedHardware(std::move(card_config)) {
    set_trace_enabled(false);
    set_records_kept(false);
}

// ----- Files ---------------------------------------------------------------------------------

HFILE Win32Platform::Lopen(const char* path, std::uint16_t mode) {
    return win32api::FileOpen(path, mode);
}
HFILE Win32Platform::Lcreat(const char* path, std::uint16_t attributes) {
    return win32api::FileCreate(path, attributes);
}
std::uint16_t Win32Platform::Lread(HFILE file, void* buffer, std::uint16_t count) {
    return win32api::FileRead(file, buffer, count);
}
std::uint16_t Win32Platform::Lwrite(HFILE file, const void* buffer, std::uint16_t count) {
    return win32api::FileWrite(file, buffer, count);
}
std::int32_t Win32Platform::Llseek(HFILE file, std::int32_t offset, std::int16_t origin) {
    return win32api::FileSeek(file, offset, origin);
}
HFILE Win32Platform::Lclose(HFILE file) {
    return win32api::FileClose(file);
}
std::int16_t Win32Platform::RemoveFile(const char* path) {
    return static_cast<std::int16_t>(win32api::DeletePath(path));
}
std::int16_t Win32Platform::RenameFile(const char* from, const char* to) {
    return static_cast<std::int16_t>(win32api::MovePath(from, to));
}
std::int16_t Win32Platform::ReplaceFile(const char* from, const char* to) {
    return static_cast<std::int16_t>(win32api::ReplacePath(from, to));
}
HFILE Win32Platform::CommitFile(HFILE file) {
    return win32api::FileCommit(file);
}

// ----- Windows environment -------------------------------------------------------------------

std::int16_t Win32Platform::GetPrivateProfileString(const char* section, const char* key,
                                                    const char* default_text, char* buffer,
                                                    std::int16_t size, const char* file) {
    // A size of zero or less is answered with 0 before the system is called. Otherwise the count
    // stays below size, which is itself 16 bits wide, so the cast keeps it whole.
    return static_cast<std::int16_t>(
        win32api::ReadIniString(section, key, default_text, buffer, size, file));
}

std::uint16_t Win32Platform::GetWindowsDirectory(char* buffer, std::uint16_t size) {
    // The answer can be larger than size when the buffer is too small, so callers must compare the
    // two before using the text.
    return static_cast<std::uint16_t>(win32api::WindowsDirectory(buffer, size));
}

std::uint32_t Win32Platform::GetVersion() {
    // The system's own version is translated first, so a caller sees 3.95 on Windows 95 and on
    // every later system.
    return SixteenBitVersion(win32api::SystemVersion());
}

// ----- Modules -------------------------------------------------------------------------------

HMODULE Win32Platform::LoadLibrary(const char* name) {
    // A null name is answered like a missing file, with code 2. Any result below 0x0100 is an
    // error code and not a module to pass on.
    return name ? win32api::ModuleLoad(name) : 2;
}

FarProc Win32Platform::GetProcAddress(HMODULE module, const char* name) {
    // Gives 0 for an unknown module, a null name or a missing function. The two Call operations
    // below test for that 0, so the result can be handed to them unchecked.
    return win32api::ModuleProc(module, name);
}

void Win32Platform::FreeLibrary(HMODULE module) {
    win32api::ModuleFree(module);
}

HMODULE Win32Platform::GetModuleHandle(const char* name) {
    return win32api::ModuleFind(name);
}

std::uint16_t Win32Platform::CallHwDetect(FarProc proc, std::uint16_t function, std::uint16_t w1,
                                          std::uint16_t w2, std::uint16_t w3, void* buffer) {
    // A missing function answers 0xFFFF instead of jumping to address 0.
    if (!proc) return 0xFFFF;
    // The cast fixes the argument list and the __stdcall convention, under which a 32-bit callee
    // removes the arguments itself. The function type must therefore match the DLL's export
    // exactly.
    return reinterpret_cast<HwDetectFunction>(proc)(function, w1, w2, w3, buffer);
}

// The table keeps 16-bit window handles; the system takes a handle's low word for the whole
// handle of that window (as it does for 16-bit programs), so it widens back here unchanged.
std::int16_t Win32Platform::CallPostMessage(FarProc proc, std::uint16_t window,
                                            std::uint16_t message, std::uint16_t word_param,
                                            std::uint32_t long_param) {
    if (!proc) return 0;
    // The window number is zero-extended: 0x8004 becomes 0x00008004, with no sign bits spread into
    // the upper half.
    void* handle = reinterpret_cast<void*>(static_cast<std::uintptr_t>(window));
    // The word parameter is zero-extended too, but the long one goes through a signed 32-bit type,
    // so that 0xFFFFFFFF arrives as -1 in a 64-bit process as well.
    const int posted = reinterpret_cast<PostMessageFunction>(proc)(
        handle, message, word_param, static_cast<std::int32_t>(long_param));
    // The system promises only a nonzero value for success, so it is reduced to exactly 1.
    return posted ? 1 : 0;
}

// ----- Registry ------------------------------------------------------------------------------

std::int32_t Win32Platform::RegOpenKey(HKEY root, const char* subkey, HKEY* result) {
    // On success *result is a small number from the key table, not a system handle; on failure it
    // is left unwritten. It serves as a root for opening further subkeys as well.
    return win32api::RegistryOpen(root, subkey, result);
}

// The reserved pointer is dropped, since RegistryQuery passes null in its place. RegSetValueEx
// treats its reserved number the same way and passes 0.
std::int32_t Win32Platform::RegQueryValueEx(HKEY key, const char* name, std::uint32_t*,
                                            std::uint32_t* type, std::uint8_t* data,
                                            std::uint32_t* size) {
    return win32api::RegistryQuery(key, name, type, data, size);
}

std::int32_t Win32Platform::RegSetValueEx(HKEY key, const char* name, std::uint32_t,
                                          std::uint32_t type, const std::uint8_t* data,
                                          std::uint32_t size) {
    return win32api::RegistrySet(key, name, type, data, size);
}

std::int32_t Win32Platform::RegCloseKey(HKEY key) {
    return win32api::RegistryClose(key);
}

}  // namespace win32
