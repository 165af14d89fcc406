// The library's wrappers around the platform interface: the one place through which every
// file, module, registry, device, BIOS, port and memory-mapped access passes. Without a
// platform each call fails the way the system reports a missing service: files and modules
// do not open, keys are not found, ports read as all ones and writes go nowhere.
#pragma once

#include <cstdint>

#include "vidsyn/platform/platform.h"
#include "vidsyn/records/library_state.h"

namespace vidsyn::sys {

// --- Files.
inline HFILE Lopen(LibraryState& lib, const char* path, std::uint16_t mode) {
    return lib.platform ? lib.platform->Lopen(path, mode) : HFILE_ERROR;
}
inline HFILE Lcreat(LibraryState& lib, const char* path, std::uint16_t attributes) {
    return lib.platform ? lib.platform->Lcreat(path, attributes) : HFILE_ERROR;
}
inline std::uint16_t Lread(LibraryState& lib, HFILE file, void* buffer, std::uint16_t count) {
    return lib.platform ? lib.platform->Lread(file, buffer, count) : kLreadError;
}
inline std::uint16_t Lwrite(LibraryState& lib, HFILE file, const void* buffer,
                            std::uint16_t count) {
    return lib.platform ? lib.platform->Lwrite(file, buffer, count) : kLreadError;
}
inline std::int32_t Llseek(LibraryState& lib, HFILE file, std::int32_t offset,
                           std::int16_t origin) {
    return lib.platform ? lib.platform->Llseek(file, offset, origin) : -1;
}
inline HFILE Lclose(LibraryState& lib, HFILE file) {
    return lib.platform ? lib.platform->Lclose(file) : HFILE_ERROR;
}
inline HFILE CommitFile(LibraryState& lib, HFILE file) {
    return lib.platform ? lib.platform->CommitFile(file) : HFILE_ERROR;
}
inline std::int16_t RemoveFile(LibraryState& lib, const char* path) {
    return lib.platform ? lib.platform->RemoveFile(path) : 1;
}
inline std::int16_t RenameFile(LibraryState& lib, const char* from, const char* to) {
    return lib.platform ? lib.platform->RenameFile(from, to) : 1;
}
inline std::int16_t ReplaceFile(LibraryState& lib, const char* from, const char* to) {
    return lib.platform ? lib.platform->ReplaceFile(from, to) : 1;
}

// --- Windows environment.
inline std::int16_t GetPrivateProfileString(LibraryState& lib, const char* section, const char* key,
                                            const char* default_text, char* buffer,
                                            std::int16_t size, const char* file) {
    if (lib.platform)
        return lib.platform->GetPrivateProfileString(section, key, default_text, buffer, size,
                                                     file);
    if (size > 0) buffer[0] = '\0';
    return 0;
}
inline std::uint16_t GetWindowsDirectory(LibraryState& lib, char* buffer, std::uint16_t size) {
    if (lib.platform) return lib.platform->GetWindowsDirectory(buffer, size);
    if (size > 0) buffer[0] = '\0';
    return 0;
}
inline std::uint32_t GetVersion(LibraryState& lib) {
    return lib.platform ? lib.platform->GetVersion() : 0;
}
inline void UnlockData(LibraryState& lib) {
    if (lib.platform) lib.platform->UnlockData();
}

// --- Modules.
inline HMODULE LoadLibrary(LibraryState& lib, const char* name) {
    return lib.platform ? lib.platform->LoadLibrary(name) : 2;  // 2: file not found
}
inline FarProc GetProcAddress(LibraryState& lib, HMODULE module, const char* name) {
    return lib.platform ? lib.platform->GetProcAddress(module, name) : 0;
}
inline void FreeLibrary(LibraryState& lib, HMODULE module) {
    if (lib.platform) lib.platform->FreeLibrary(module);
}
inline HMODULE GetModuleHandle(LibraryState& lib, const char* name) {
    return lib.platform ? lib.platform->GetModuleHandle(name) : 0;
}
inline std::uint16_t CallHwDetect(LibraryState& lib, FarProc proc, std::uint16_t function,
                                  std::uint16_t w1, std::uint16_t w2, std::uint16_t w3,
                                  void* buffer) {
    return lib.platform ? lib.platform->CallHwDetect(proc, function, w1, w2, w3, buffer) : 0xFFFF;
}
inline std::int16_t CallPostMessage(LibraryState& lib, FarProc proc, std::uint16_t window,
                                    std::uint16_t message, std::uint16_t word_param,
                                    std::uint32_t long_param) {
    return lib.platform
               ? lib.platform->CallPostMessage(proc, window, message, word_param, long_param)
               : 0;
}

// --- Registry.
inline std::int32_t RegOpenKey(LibraryState& lib, HKEY root, const char* subkey, HKEY* result) {
    return lib.platform ? lib.platform->RegOpenKey(root, subkey, result) : ERROR_BADKEY;
}
inline std::int32_t RegQueryValueEx(LibraryState& lib, HKEY key, const char* name,
                                    std::uint32_t* type, std::uint8_t* data, std::uint32_t* size) {
    return lib.platform ? lib.platform->RegQueryValueEx(key, name, nullptr, type, data, size)
                        : ERROR_BADKEY;
}
inline std::int32_t RegSetValueEx(LibraryState& lib, HKEY key, const char* name, std::uint32_t type,
                                  const std::uint8_t* data, std::uint32_t size) {
    return lib.platform ? lib.platform->RegSetValueEx(key, name, 0, type, data, size)
                        : ERROR_BADKEY;
}
inline std::int32_t RegCloseKey(LibraryState& lib, HKEY key) {
    return lib.platform ? lib.platform->RegCloseKey(key) : ERROR_BADKEY;
}

// --- Virtual devices.
inline std::uint32_t GetVxdEntryPoint(LibraryState& lib, std::uint16_t device_id) {
    return lib.platform ? lib.platform->GetVxdEntryPoint(device_id) : 0;
}
inline std::uint16_t GetCurrentVmId(LibraryState& lib) {
    return lib.platform ? lib.platform->GetCurrentVmId() : 0;
}
inline void CallVxd(LibraryState& lib, std::uint32_t entry, VxdRegisters& registers) {
    if (lib.platform) lib.platform->CallVxd(entry, registers);
}
inline std::uint16_t CallConfigManager(LibraryState& lib, std::uint32_t entry,
                                       std::uint16_t function, std::uint32_t devnode, void* buffer,
                                       std::uint32_t length, std::uint32_t flags) {
    return lib.platform
               ? lib.platform->CallConfigManager(entry, function, devnode, buffer, length, flags)
               : 0xFFFF;
}

// --- BIOS.
inline void Int10(LibraryState& lib, BiosRegisters& registers) {
    if (lib.platform) lib.platform->Int10(registers);
}

// --- Ports and memory-mapped registers.
inline std::uint8_t InByte(LibraryState& lib, std::uint16_t port) {
    return lib.platform ? lib.platform->InByte(port) : 0xFF;
}
inline void OutByte(LibraryState& lib, std::uint16_t port, std::uint8_t value) {
    if (lib.platform) lib.platform->OutByte(port, value);
}
inline std::uint16_t InWord(LibraryState& lib, std::uint16_t port) {
    return lib.platform ? lib.platform->InWord(port) : 0xFFFF;
}
inline void OutWord(LibraryState& lib, std::uint16_t port, std::uint16_t value) {
    if (lib.platform) lib.platform->OutWord(port, value);
}
inline std::uint32_t ReadMmio32(LibraryState& lib, std::uint16_t offset) {
    return lib.platform ? lib.platform->ReadMmio32(MmioSelector(lib), offset) : 0xFFFFFFFFu;
}
inline void WriteMmio32(LibraryState& lib, std::uint16_t offset, std::uint32_t value) {
    if (lib.platform) lib.platform->WriteMmio32(MmioSelector(lib), offset, value);
}

// --- Observation.
inline void ProfileLookup(LibraryState& lib, const char* path, const char* section, const char* key,
                          ProfileLookupSource source, std::uint16_t section_length) {
    if (lib.platform) lib.platform->ProfileLookup(path, section, key, source, section_length);
}

}  // namespace vidsyn::sys
