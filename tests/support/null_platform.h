// A platform on which nothing exists: every file, module, key and device is missing, ports
// read as all ones and writes go nowhere. Test fakes derive from it and override only the
// operations a test is about.
#pragma once

#include "vidsyn/platform/platform.h"

namespace vidsyn_test {

class NullPlatform : public vidsyn::Platform {
  public:
    vidsyn::HFILE Lopen(const char*, std::uint16_t) override { return vidsyn::HFILE_ERROR; }
    vidsyn::HFILE Lcreat(const char*, std::uint16_t) override { return vidsyn::HFILE_ERROR; }
    std::uint16_t Lread(vidsyn::HFILE, void*, std::uint16_t) override {
        return vidsyn::kLreadError;
    }
    std::uint16_t Lwrite(vidsyn::HFILE, const void*, std::uint16_t) override {
        return vidsyn::kLreadError;
    }
    std::int32_t Llseek(vidsyn::HFILE, std::int32_t, std::int16_t) override { return -1; }
    vidsyn::HFILE Lclose(vidsyn::HFILE) override { return vidsyn::HFILE_ERROR; }
    std::int16_t RemoveFile(const char*) override { return 2; }
    std::int16_t RenameFile(const char*, const char*) override { return 2; }
    std::int16_t ReplaceFile(const char*, const char*) override { return 2; }
    vidsyn::HFILE CommitFile(vidsyn::HFILE) override { return vidsyn::HFILE_ERROR; }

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

    vidsyn::HMODULE LoadLibrary(const char*) override { return 2; }
    vidsyn::FarProc GetProcAddress(vidsyn::HMODULE, const char*) override { return 0; }
    void FreeLibrary(vidsyn::HMODULE) override {}
    vidsyn::HMODULE GetModuleHandle(const char*) override { return 0; }
    std::uint16_t CallHwDetect(vidsyn::FarProc, std::uint16_t, std::uint16_t, std::uint16_t,
                               std::uint16_t, void*) override {
        return 0xFFFF;
    }
    std::int16_t CallPostMessage(vidsyn::FarProc, std::uint16_t, std::uint16_t, std::uint16_t,
                                 std::uint32_t) override {
        return 0;
    }

    std::int32_t RegOpenKey(vidsyn::HKEY, const char*, vidsyn::HKEY*) override {
        return vidsyn::ERROR_BADKEY;
    }
    std::int32_t RegQueryValueEx(vidsyn::HKEY, const char*, std::uint32_t*, std::uint32_t*,
                                 std::uint8_t*, std::uint32_t*) override {
        return vidsyn::ERROR_BADKEY;
    }
    std::int32_t RegSetValueEx(vidsyn::HKEY, const char*, std::uint32_t, std::uint32_t,
                               const std::uint8_t*, std::uint32_t) override {
        return vidsyn::ERROR_BADKEY;
    }
    std::int32_t RegCloseKey(vidsyn::HKEY) override { return vidsyn::ERROR_BADKEY; }

    std::uint32_t GetVxdEntryPoint(std::uint16_t) override { return 0; }
    std::uint16_t GetCurrentVmId() override { return 1; }
    void CallVxd(std::uint32_t, vidsyn::VxdRegisters&) override {}
    std::uint16_t CallConfigManager(std::uint32_t, std::uint16_t, std::uint32_t, void*,
                                    std::uint32_t, std::uint32_t) override {
        return 0xFFFF;
    }

    void Int10(vidsyn::BiosRegisters&) override {}

    std::uint8_t InByte(std::uint16_t) override { return 0xFF; }
    void OutByte(std::uint16_t, std::uint8_t) override {}
    std::uint16_t InWord(std::uint16_t) override { return 0xFFFF; }
    void OutWord(std::uint16_t, std::uint16_t) override {}
    std::uint32_t ReadMmio32(std::uint16_t, std::uint16_t) override { return 0xFFFFFFFFu; }
    void WriteMmio32(std::uint16_t, std::uint16_t, std::uint32_t) override {}
};

}  // namespace vidsyn_test
