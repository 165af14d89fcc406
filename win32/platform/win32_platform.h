// The platform interface on a real Windows: the system services go to Win32 (files,
// SYSTEM.INI, the Windows directory and version, modules, the registry, PostMessage); the card
// bus, which a PC without the card cannot give (its ports and memory-mapped registers, timer
// channel 2, the video BIOS and the Windows 95 virtual devices), is the simulated PC's
// hardware, which this class is built on.
#pragma once

#include "simpc/machine_config.h"
#include "simpc/simulated_hardware.h"
#include "vidsyn/platform/platform.h"

namespace win32 {

class Win32Platform : public vidsyn::SystemServices, public simpc::SimulatedHardware {
  public:
    // The hardware as the card configuration describes it (card_config.h). Its trace and its
    // records of BIOS calls and aux-port traffic are off: nothing reads them inside a Windows
    // process, and they would grow with every call.
    explicit Win32Platform(simpc::MachineConfig card_config);

    vidsyn::HFILE Lopen(const char* path, std::uint16_t mode) override;
    vidsyn::HFILE Lcreat(const char* path, std::uint16_t attributes) override;
    std::uint16_t Lread(vidsyn::HFILE file, void* buffer, std::uint16_t count) override;
    std::uint16_t Lwrite(vidsyn::HFILE file, const void* buffer, std::uint16_t count) override;
    std::int32_t Llseek(vidsyn::HFILE file, std::int32_t offset, std::int16_t origin) override;
    vidsyn::HFILE Lclose(vidsyn::HFILE file) override;
    std::int16_t RemoveFile(const char* path) override;
    std::int16_t RenameFile(const char* from, const char* to) override;
    std::int16_t ReplaceFile(const char* from, const char* to) override;
    vidsyn::HFILE CommitFile(vidsyn::HFILE file) override;

    std::int16_t GetPrivateProfileString(const char* section, const char* key,
                                         const char* default_text, char* buffer, std::int16_t size,
                                         const char* file) override;
    std::uint16_t GetWindowsDirectory(char* buffer, std::uint16_t size) override;
    std::uint32_t GetVersion() override;
    void UnlockData() override {}

    vidsyn::HMODULE LoadLibrary(const char* name) override;
    vidsyn::FarProc GetProcAddress(vidsyn::HMODULE module, const char* name) override;
    void FreeLibrary(vidsyn::HMODULE module) override;
    vidsyn::HMODULE GetModuleHandle(const char* name) override;
    std::uint16_t CallHwDetect(vidsyn::FarProc proc, std::uint16_t function, std::uint16_t w1,
                               std::uint16_t w2, std::uint16_t w3, void* buffer) override;
    std::int16_t CallPostMessage(vidsyn::FarProc proc, std::uint16_t window, std::uint16_t message,
                                 std::uint16_t word_param, std::uint32_t long_param) override;

    std::int32_t RegOpenKey(vidsyn::HKEY root, const char* subkey, vidsyn::HKEY* result) override;
    std::int32_t RegQueryValueEx(vidsyn::HKEY key, const char* name, std::uint32_t* reserved,
                                 std::uint32_t* type, std::uint8_t* data,
                                 std::uint32_t* size) override;
    std::int32_t RegSetValueEx(vidsyn::HKEY key, const char* name, std::uint32_t reserved,
                               std::uint32_t type, const std::uint8_t* data,
                               std::uint32_t size) override;
    std::int32_t RegCloseKey(vidsyn::HKEY key) override;
};

// The GetVersion value a 16-bit program sees, from the 32-bit system's: Windows 95 and every
// later system (4.0 and up) answer 3.95 with DOS 7.00, a 3.x system its own version with DOS
// 6.22.
std::uint32_t SixteenBitVersion(std::uint32_t system_version);

}  // namespace win32
