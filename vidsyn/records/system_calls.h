// The library's wrappers around the platform interface: the one place through which every
// file, module, registry, device, BIOS, port and memory-mapped access passes. A part the
// library is not attached to is answered by the null platform: files and modules do not open,
// keys are not found, ports read as all ones and writes go nowhere.
#pragma once

#include <cstdint>

#include "vidsyn/platform/null_platform.h"
#include "vidsyn/platform/platform.h"
#include "vidsyn/records/library_state.h"

namespace vidsyn::sys {

// The system services and the card bus the library is attached to, or the null platform.
inline SystemServices& System(LibraryState& lib) {
    return lib.platform.system ? *lib.platform.system : null_platform;
}
inline CardBus& Bus(LibraryState& lib) {
    return lib.platform.bus ? *lib.platform.bus : null_platform;
}

// --- Files.
inline HFILE Lopen(LibraryState& lib, const char* path, std::uint16_t mode) {
    return System(lib).Lopen(path, mode);
}
inline HFILE Lcreat(LibraryState& lib, const char* path, std::uint16_t attributes) {
    return System(lib).Lcreat(path, attributes);
}
inline std::uint16_t Lread(LibraryState& lib, HFILE file, void* buffer, std::uint16_t count) {
    return System(lib).Lread(file, buffer, count);
}
inline std::uint16_t Lwrite(LibraryState& lib, HFILE file, const void* buffer,
                            std::uint16_t count) {
    return System(lib).Lwrite(file, buffer, count);
}
inline std::int32_t Llseek(LibraryState& lib, HFILE file, std::int32_t offset,
                           std::int16_t origin) {
    return System(lib).Llseek(file, offset, origin);
}
inline HFILE Lclose(LibraryState& lib, HFILE file) {
    return System(lib).Lclose(file);
}
inline HFILE CommitFile(LibraryState& lib, HFILE file) {
    return System(lib).CommitFile(file);
}
inline std::int16_t RemoveFile(LibraryState& lib, const char* path) {
    return System(lib).RemoveFile(path);
}
inline std::int16_t RenameFile(LibraryState& lib, const char* from, const char* to) {
    return System(lib).RenameFile(from, to);
}
inline std::int16_t ReplaceFile(LibraryState& lib, const char* from, const char* to) {
    return System(lib).ReplaceFile(from, to);
}

// --- Windows environment.
inline std::int16_t GetPrivateProfileString(LibraryState& lib, const char* section, const char* key,
                                            const char* default_text, char* buffer,
                                            std::int16_t size, const char* file) {
    return System(lib).GetPrivateProfileString(section, key, default_text, buffer, size, file);
}
inline std::uint16_t GetWindowsDirectory(LibraryState& lib, char* buffer, std::uint16_t size) {
    return System(lib).GetWindowsDirectory(buffer, size);
}
inline std::uint32_t GetVersion(LibraryState& lib) {
    return System(lib).GetVersion();
}
inline void UnlockData(LibraryState& lib) {
    System(lib).UnlockData();
}

// --- Modules.
inline HMODULE LoadLibrary(LibraryState& lib, const char* name) {
    return System(lib).LoadLibrary(name);
}
inline FarProc GetProcAddress(LibraryState& lib, HMODULE module, const char* name) {
    return System(lib).GetProcAddress(module, name);
}
inline void FreeLibrary(LibraryState& lib, HMODULE module) {
    System(lib).FreeLibrary(module);
}
inline HMODULE GetModuleHandle(LibraryState& lib, const char* name) {
    return System(lib).GetModuleHandle(name);
}
inline std::uint16_t CallHwDetect(LibraryState& lib, FarProc proc, std::uint16_t function,
                                  std::uint16_t w1, std::uint16_t w2, std::uint16_t w3,
                                  void* buffer) {
    return System(lib).CallHwDetect(proc, function, w1, w2, w3, buffer);
}
inline std::int16_t CallPostMessage(LibraryState& lib, FarProc proc, std::uint16_t window,
                                    std::uint16_t message, std::uint16_t word_param,
                                    std::uint32_t long_param) {
    return System(lib).CallPostMessage(proc, window, message, word_param, long_param);
}

// --- Registry.
inline std::int32_t RegOpenKey(LibraryState& lib, HKEY root, const char* subkey, HKEY* result) {
    return System(lib).RegOpenKey(root, subkey, result);
}
inline std::int32_t RegQueryValueEx(LibraryState& lib, HKEY key, const char* name,
                                    std::uint32_t* type, std::uint8_t* data, std::uint32_t* size) {
    return System(lib).RegQueryValueEx(key, name, nullptr, type, data, size);
}
inline std::int32_t RegSetValueEx(LibraryState& lib, HKEY key, const char* name, std::uint32_t type,
                                  const std::uint8_t* data, std::uint32_t size) {
    return System(lib).RegSetValueEx(key, name, 0, type, data, size);
}
inline std::int32_t RegCloseKey(LibraryState& lib, HKEY key) {
    return System(lib).RegCloseKey(key);
}

// --- Virtual devices.
inline std::uint32_t GetVxdEntryPoint(LibraryState& lib, std::uint16_t device_id) {
    return Bus(lib).GetVxdEntryPoint(device_id);
}
inline std::uint16_t GetCurrentVmId(LibraryState& lib) {
    return Bus(lib).GetCurrentVmId();
}
inline void CallVxd(LibraryState& lib, std::uint32_t entry, VxdRegisters& registers) {
    Bus(lib).CallVxd(entry, registers);
}
inline std::uint16_t CallConfigManager(LibraryState& lib, std::uint32_t entry,
                                       std::uint16_t function, std::uint32_t devnode, void* buffer,
                                       std::uint32_t length, std::uint32_t flags) {
    return Bus(lib).CallConfigManager(entry, function, devnode, buffer, length, flags);
}

// --- BIOS.
inline void Int10(LibraryState& lib, BiosRegisters& registers) {
    Bus(lib).Int10(registers);
}

// --- Ports and memory-mapped registers.
inline std::uint8_t InByte(LibraryState& lib, std::uint16_t port) {
    return Bus(lib).InByte(port);
}
inline void OutByte(LibraryState& lib, std::uint16_t port, std::uint8_t value) {
    Bus(lib).OutByte(port, value);
}
inline std::uint16_t InWord(LibraryState& lib, std::uint16_t port) {
    return Bus(lib).InWord(port);
}
inline void OutWord(LibraryState& lib, std::uint16_t port, std::uint16_t value) {
    Bus(lib).OutWord(port, value);
}
inline std::uint32_t ReadMmio32(LibraryState& lib, std::uint16_t offset) {
    return Bus(lib).ReadMmio32(MmioSelector(lib), offset);
}
inline void WriteMmio32(LibraryState& lib, std::uint16_t offset, std::uint32_t value) {
    Bus(lib).WriteMmio32(MmioSelector(lib), offset, value);
}

}  // namespace vidsyn::sys
