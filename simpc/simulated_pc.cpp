// Loading a machine folder and routing the platform operations to the parts of the PC.
#include "simpc/simulated_pc.h"

#include <cctype>
#include <cstring>
#include <system_error>

#include "simpc/system_profile.h"

namespace simpc {
namespace fs = std::filesystem;
using namespace vidsyn;

namespace {

// Module handles and exported procedures of the simulated system. USER is always loaded.
constexpr HMODULE kUserModule = 0x0400;
constexpr HMODULE kHwDetectModule = 0x1000;
constexpr HMODULE kFileNotFound = 2;
constexpr FarProc kPostMessageProc = 0x04000001;
constexpr FarProc kHwDetectProc = 0x10000001;

// Protected-mode entry points of the virtual devices.
constexpr std::uint32_t kDisplayEntry = 0x00280100;
constexpr std::uint32_t kConfigManagerEntry = 0x00280200;
constexpr std::uint16_t kSystemVm = 1;

// Configuration Manager results.
constexpr std::uint16_t CR_SUCCESS = 0x00;
constexpr std::uint16_t CR_NO_SUCH_DEVNODE = 0x0D;
constexpr std::uint16_t CR_FAILURE = 0x13;
constexpr std::uint16_t CR_BUFFER_SMALL = 0x1A;

constexpr std::size_t kDisplayInfoSize = 50;

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The file name of a module path: "C:\WINDOWS\SYSTEM\TAVKHW.DLL" -> "TAVKHW.DLL".
std::string_view ModuleFileName(std::string_view name) {
    const auto cut = name.find_last_of("\\:");
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

void Put16(std::uint8_t* record, std::size_t offset, std::uint16_t value) {
    record[offset] = static_cast<std::uint8_t>(value);
    record[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::uint8_t* record, std::size_t offset, std::uint32_t value) {
    Put16(record, offset, static_cast<std::uint16_t>(value));
    Put16(record, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace

std::unique_ptr<SimulatedPc> SimulatedPc::Load(const fs::path& folder, LoadErrors& errors) {
    const std::size_t before = errors.size();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        errors.push_back({folder.string(), 0, "not a machine folder (no such folder)"});
        return nullptr;
    }
    MachineConfig config = LoadMachineConfig(folder / "machine.ini", errors);
    DosDrives drives(folder);
    if (errors.size() == before && !drives.HostPath(config.windows_directory.c_str(), false))
        errors.push_back({(folder / "machine.ini").string(), 0,
                          "the Windows directory " + config.windows_directory +
                              " does not exist on the machine's drives"});
    if (errors.size() != before) return nullptr;
    return std::make_unique<SimulatedPc>(std::move(drives), std::move(config));
}

std::unique_ptr<SimulatedPc> SimulatedPc::ForHostFiles() {
    return std::make_unique<SimulatedPc>(DosDrives::HostFiles(), MachineConfig{});
}

SimulatedPc::SimulatedPc(DosDrives drives, MachineConfig config)
    : drives_(std::move(drives)), config_(std::move(config)) {}

// ----- Files ---------------------------------------------------------------------------------

HFILE SimulatedPc::Lopen(const char* path, std::uint16_t mode) {
    return drives_.Lopen(path, mode);
}
HFILE SimulatedPc::Lcreat(const char* path, std::uint16_t attributes) {
    return drives_.Lcreat(path, attributes);
}
std::uint16_t SimulatedPc::Lread(HFILE file, void* buffer, std::uint16_t count) {
    return drives_.Lread(file, buffer, count);
}
std::uint16_t SimulatedPc::Lwrite(HFILE file, const void* buffer, std::uint16_t count) {
    return drives_.Lwrite(file, buffer, count);
}
std::int32_t SimulatedPc::Llseek(HFILE file, std::int32_t offset, std::int16_t origin) {
    return drives_.Llseek(file, offset, origin);
}
HFILE SimulatedPc::Lclose(HFILE file) {
    return drives_.Lclose(file);
}
std::int16_t SimulatedPc::RemoveFile(const char* path) {
    return drives_.RemoveFile(path);
}
std::int16_t SimulatedPc::RenameFile(const char* from, const char* to) {
    return drives_.RenameFile(from, to);
}

// ----- Windows environment -------------------------------------------------------------------

std::int16_t SimulatedPc::GetPrivateProfileString(const char* section, const char* key,
                                                  const char* default_text, char* buffer,
                                                  std::int16_t size, const char* file) {
    return GetSystemProfileString(drives_, config_.windows_directory, section, key, default_text,
                                  buffer, size, file);
}

std::uint16_t SimulatedPc::GetWindowsDirectory(char* buffer, std::uint16_t size) {
    const std::string& dir = config_.windows_directory;
    if (!buffer || size < dir.size() + 1) return static_cast<std::uint16_t>(dir.size() + 1);
    std::memcpy(buffer, dir.c_str(), dir.size() + 1);
    return static_cast<std::uint16_t>(dir.size());
}

std::uint32_t SimulatedPc::GetVersion() {
    return config_.VersionCode();
}

void SimulatedPc::UnlockData() {}

// ----- Modules -------------------------------------------------------------------------------

HMODULE SimulatedPc::LoadLibrary(const char* name) {
    if (!name || !SameName(ModuleFileName(name), "tavkhw.dll") || !config_.card_detect)
        return kFileNotFound;
    ++hw_detect_loads_;
    return kHwDetectModule;
}

FarProc SimulatedPc::GetProcAddress(HMODULE module, const char* name) {
    if (!name) return 0;
    if (module == kHwDetectModule && hw_detect_loads_ > 0 && SameName(name, "hw_detect"))
        return kHwDetectProc;
    if (module == kUserModule && config_.user_postmessage && SameName(name, "PostMessage"))
        return kPostMessageProc;
    return 0;
}

void SimulatedPc::FreeLibrary(HMODULE module) {
    if (module == kHwDetectModule && hw_detect_loads_ > 0) --hw_detect_loads_;
}

HMODULE SimulatedPc::GetModuleHandle(const char* name) {
    if (!name) return 0;
    const std::string_view file = ModuleFileName(name);
    if (SameName(file, "USER") || SameName(file, "USER.EXE")) return kUserModule;
    if (hw_detect_loads_ > 0 && (SameName(file, "TAVKHW") || SameName(file, "tavkhw.dll")))
        return kHwDetectModule;
    return 0;
}

// Function 4 answers the card identifier, function 7 copies the card's text; any other
// function answers 0xFFFF. A call through a freed module reaches nothing.
std::uint16_t SimulatedPc::CallHwDetect(FarProc proc, std::uint16_t function, std::uint16_t,
                                        std::uint16_t, std::uint16_t, void* buffer) {
    if (proc != kHwDetectProc || hw_detect_loads_ == 0) return 0xFFFF;
    if (function == 4) return config_.card_id;
    if (function == 7 && buffer) {
        const std::string& text = config_.card_text;
        std::memcpy(buffer, text.c_str(), std::min(text.size(), kMaxCardText) + 1);
        return 0;
    }
    return 0xFFFF;
}

std::int16_t SimulatedPc::CallPostMessage(FarProc proc, std::uint16_t window, std::uint16_t message,
                                          std::uint16_t word_param, std::uint32_t long_param) {
    if (proc != kPostMessageProc) return 0;
    posted_.push_back({window, message, word_param, long_param});
    return 1;
}

// ----- Registry ------------------------------------------------------------------------------

std::int32_t SimulatedPc::RegOpenKey(HKEY, const char*, HKEY*) {
    return ERROR_BADKEY;
}
std::int32_t SimulatedPc::RegQueryValueEx(HKEY, const char*, std::uint32_t*, std::uint32_t*,
                                          std::uint8_t*, std::uint32_t*) {
    return ERROR_BADKEY;
}
std::int32_t SimulatedPc::RegSetValueEx(HKEY, const char*, std::uint32_t, std::uint32_t,
                                        const std::uint8_t*, std::uint32_t) {
    return ERROR_BADKEY;
}
std::int32_t SimulatedPc::RegCloseKey(HKEY) {
    return ERROR_BADKEY;
}

// ----- Virtual devices -----------------------------------------------------------------------

std::uint32_t SimulatedPc::GetVxdEntryPoint(std::uint16_t device_id) {
    if (device_id == kVxdDisplay) return config_.display_device ? kDisplayEntry : 0;
    if (device_id == kVxdConfigManager) return kConfigManagerEntry;
    return 0;
}

std::uint16_t SimulatedPc::GetCurrentVmId() {
    return kSystemVm;
}

// The display device fills as much of DISPLAYINFO as ECX says the record holds (at most its
// 50 bytes) and answers EAX = 0; any other call leaves the registers alone.
void SimulatedPc::CallVxd(std::uint32_t entry, VxdRegisters& registers) {
    if (entry != kDisplayEntry || !config_.display_device ||
        registers.eax != VDD_GET_DISPLAY_CONFIG || !registers.es_di)
        return;
    std::uint8_t record[kDisplayInfoSize] = {};
    const std::size_t filled = std::min<std::size_t>(registers.ecx, kDisplayInfoSize);
    Put16(record, 0, static_cast<std::uint16_t>(filled));
    Put16(record, 2, config_.display_flags);
    Put32(record, 4, config_.adapter_devnode);
    Put32(record, 44, config_.monitor_devnode);
    std::memcpy(registers.es_di, record, filled);
    registers.eax = 0;
}

std::uint16_t SimulatedPc::CallConfigManager(std::uint32_t entry, std::uint16_t function,
                                             std::uint32_t devnode, void* buffer,
                                             std::uint32_t length, std::uint32_t) {
    if (entry != kConfigManagerEntry || function != CM_GET_DEVICE_ID || !buffer) return CR_FAILURE;
    auto it = config_.devnodes.find(devnode);
    if (it == config_.devnodes.end()) return CR_NO_SUCH_DEVNODE;
    if (it->second.size() + 1 > length) return CR_BUFFER_SMALL;
    std::memcpy(buffer, it->second.c_str(), it->second.size() + 1);
    return CR_SUCCESS;
}

// ----- BIOS, ports and memory-mapped registers -------------------------------------------------

void SimulatedPc::Int10(BiosRegisters&) {}
std::uint8_t SimulatedPc::InByte(std::uint16_t) {
    return 0xFF;
}
void SimulatedPc::OutByte(std::uint16_t, std::uint8_t) {}
std::uint16_t SimulatedPc::InWord(std::uint16_t) {
    return 0xFFFF;
}
void SimulatedPc::OutWord(std::uint16_t, std::uint16_t) {}
std::uint32_t SimulatedPc::ReadMmio32(std::uint16_t, std::uint16_t) {
    return 0xFFFFFFFFu;
}
void SimulatedPc::WriteMmio32(std::uint16_t, std::uint16_t, std::uint32_t) {}

}  // namespace simpc
