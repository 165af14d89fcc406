// The null platform: the one answer of every operation when nothing is there. No file, module,
// registry key or virtual device exists, the BIOS changes nothing, ports read as all ones and
// writes go nowhere, memory-mapped registers read as all ones. What the system always answers
// is answered as a bare Windows 95 installation would: the Windows directory C:\WINDOWS,
// version 3.95, virtual machine 1 (the system's), and SYSTEM.INI's lookups give their default.
//
// The library falls back on it for a part it is not attached to (system_calls.h); test fakes
// derive from it and override only the operations a test is about.
#pragma once

#include <cstdint>

#include "vidsyn/platform/platform.h"

namespace vidsyn {

// Both parts of a platform, without Platform's destructor: nothing needs to run when the
// library's instance goes away.
class NullPlatform : public SystemServices, public CardBus {
  public:
    // --- System services.
    HFILE Lopen(const char*, std::uint16_t) override { return HFILE_ERROR; }
    HFILE Lcreat(const char*, std::uint16_t) override { return HFILE_ERROR; }
    std::uint16_t Lread(HFILE, void*, std::uint16_t) override { return kLreadError; }
    std::uint16_t Lwrite(HFILE, const void*, std::uint16_t) override { return kLreadError; }
    std::int32_t Llseek(HFILE, std::int32_t, std::int16_t) override { return -1; }
    HFILE Lclose(HFILE) override { return HFILE_ERROR; }
    HFILE CommitFile(HFILE) override { return HFILE_ERROR; }
    // 2: the DOS error "file not found".
    std::int16_t RemoveFile(const char*) override { return 2; }
    std::int16_t RenameFile(const char*, const char*) override { return 2; }
    std::int16_t ReplaceFile(const char*, const char*) override { return 2; }

    std::int16_t GetPrivateProfileString(const char*, const char*, const char* default_text,
                                         char* buffer, std::int16_t size, const char*) override {
        std::int16_t n = 0;
        if (size <= 0) return 0;
        for (; default_text && default_text[n] && n < size - 1; ++n) buffer[n] = default_text[n];
        buffer[n] = '\0';
        return n;
    }
    std::uint16_t GetWindowsDirectory(char* buffer, std::uint16_t size) override {
        const char dir[] = "C:\\WINDOWS";
        if (size < sizeof dir) return sizeof dir;
        for (unsigned i = 0; i < sizeof dir; ++i) buffer[i] = dir[i];
        return sizeof dir - 1;
    }
    std::uint32_t GetVersion() override { return 0x5F03; }  // Windows 95
    void UnlockData() override {}

    HMODULE LoadLibrary(const char*) override { return 2; }  // 2: file not found
    FarProc GetProcAddress(HMODULE, const char*) override { return 0; }
    void FreeLibrary(HMODULE) override {}
    HMODULE GetModuleHandle(const char*) override { return 0; }
    std::uint16_t CallHwDetect(FarProc, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t,
                               void*) override {
        return 0xFFFF;
    }
    std::int16_t CallPostMessage(FarProc, std::uint16_t, std::uint16_t, std::uint16_t,
                                 std::uint32_t) override {
        return 0;
    }

    std::int32_t RegOpenKey(HKEY, const char*, HKEY*) override { return ERROR_BADKEY; }
    std::int32_t RegQueryValueEx(HKEY, const char*, std::uint32_t*, std::uint32_t*, std::uint8_t*,
                                 std::uint32_t*) override {
        return ERROR_BADKEY;
    }
    std::int32_t RegSetValueEx(HKEY, const char*, std::uint32_t, std::uint32_t, const std::uint8_t*,
                               std::uint32_t) override {
        return ERROR_BADKEY;
    }
    std::int32_t RegCloseKey(HKEY) override { return ERROR_BADKEY; }

    // --- Card bus.
    std::uint32_t GetVxdEntryPoint(std::uint16_t) override { return 0; }
    std::uint16_t GetCurrentVmId() override { return 1; }
    void CallVxd(std::uint32_t, VxdRegisters&) override {}
    std::uint16_t CallConfigManager(std::uint32_t, std::uint16_t, std::uint32_t, void*,
                                    std::uint32_t, std::uint32_t) override {
        return 0xFFFF;
    }

    void Int10(BiosRegisters&) override {}

    std::uint8_t InByte(std::uint16_t) override { return 0xFF; }
    void OutByte(std::uint16_t, std::uint8_t) override {}
    std::uint16_t InWord(std::uint16_t) override { return 0xFFFF; }
    void OutWord(std::uint16_t, std::uint16_t) override {}
    std::uint32_t ReadMmio32(std::uint16_t, std::uint16_t) override { return 0xFFFFFFFFu; }
    void WriteMmio32(std::uint16_t, std::uint16_t, std::uint32_t) override {}
};

// The one null platform the library falls back on. It keeps no state.
inline constinit NullPlatform null_platform{};

}  // namespace vidsyn
