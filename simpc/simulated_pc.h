// The simulated PC: the platform the library runs on in tests and in the vidsyn tool.
//
// It is composed of parts, each in its own file: the DOS drives of the machine folder, the
// machine settings (machine.ini), the registry (registry.reg), and the card. This class
// routes each platform operation to its part and keeps the records that tests and the tool
// read back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "simpc/dos_drives.h"
#include "simpc/load_error.h"
#include "simpc/machine_config.h"
#include "vidsyn/platform.h"

namespace simpc {

// A message the library posted through USER's "PostMessage".
struct PostedMessage {
    std::uint16_t window = 0;
    std::uint16_t message = 0;
    std::uint16_t word_param = 0;
    std::uint32_t long_param = 0;
};

class SimulatedPc : public vidsyn::Platform {
  public:
    // Loads the machine folder (drives, machine.ini, optional registry.reg). Returns null and
    // fills errors ("file:line: message") when the folder is missing or malformed.
    static std::unique_ptr<SimulatedPc> Load(const std::filesystem::path& folder,
                                             LoadErrors& errors);
    // A machine with the default settings and no folder, whose file functions take host paths
    // as they stand (for the tool working on files outside any machine).
    static std::unique_ptr<SimulatedPc> ForHostFiles();

    SimulatedPc(DosDrives drives, MachineConfig config);

    // --- The platform operations.
    vidsyn::HFILE Lopen(const char* path, std::uint16_t mode) override;
    vidsyn::HFILE Lcreat(const char* path, std::uint16_t attributes) override;
    std::uint16_t Lread(vidsyn::HFILE file, void* buffer, std::uint16_t count) override;
    std::uint16_t Lwrite(vidsyn::HFILE file, const void* buffer, std::uint16_t count) override;
    std::int32_t Llseek(vidsyn::HFILE file, std::int32_t offset, std::int16_t origin) override;
    vidsyn::HFILE Lclose(vidsyn::HFILE file) override;
    std::int16_t RemoveFile(const char* path) override;
    std::int16_t RenameFile(const char* from, const char* to) override;

    std::int16_t GetPrivateProfileString(const char* section, const char* key,
                                         const char* default_text, char* buffer, std::int16_t size,
                                         const char* file) override;
    std::uint16_t GetWindowsDirectory(char* buffer, std::uint16_t size) override;
    std::uint32_t GetVersion() override;
    void UnlockData() override;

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

    std::uint32_t GetVxdEntryPoint(std::uint16_t device_id) override;
    std::uint16_t GetCurrentVmId() override;
    void CallVxd(std::uint32_t entry, vidsyn::VxdRegisters& registers) override;
    std::uint16_t CallConfigManager(std::uint32_t entry, std::uint16_t function,
                                    std::uint32_t devnode, void* buffer, std::uint32_t length,
                                    std::uint32_t flags) override;

    void Int10(vidsyn::BiosRegisters& registers) override;

    std::uint8_t InByte(std::uint16_t port) override;
    void OutByte(std::uint16_t port, std::uint8_t value) override;
    std::uint16_t InWord(std::uint16_t port) override;
    void OutWord(std::uint16_t port, std::uint16_t value) override;
    std::uint32_t ReadMmio32(std::uint16_t selector, std::uint16_t offset) override;
    void WriteMmio32(std::uint16_t selector, std::uint16_t offset, std::uint32_t value) override;

    // --- What tests and the tool read back.
    const MachineConfig& config() const { return config_; }
    DosDrives& drives() { return drives_; }
    const DosDrives& drives() const { return drives_; }
    const std::vector<PostedMessage>& posted_messages() const { return posted_; }
    int loaded_module_count() const { return hw_detect_loads_; }

  private:
    DosDrives drives_;
    MachineConfig config_;
    int hw_detect_loads_ = 0;  // LoadLibrary("tavkhw.dll") not yet freed
    std::vector<PostedMessage> posted_;
};

}  // namespace simpc
