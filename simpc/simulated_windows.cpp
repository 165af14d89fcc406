// The simulated Windows of the PC: files, SYSTEM.INI, modules, the registry functions and
// the Windows 95 virtual devices, each traced as an event.
#include <cctype>
#include <cstring>

#include "simpc/simulated_pc.h"  // the class whose Windows side this file holds
#include "simpc/system_profile.h"
#include "simpc/text_format.h"

namespace simpc {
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
    if (!name || !SameName(ModuleFileName(name), "tavkhw.dll") || !config_.card_detect) {
        Note("LoadLibrary " + Quoted(name) + " -> 2 (file not found)");
        return kFileNotFound;
    }
    ++hw_detect_loads_;
    Note(Format("LoadLibrary %s -> 0x%04X", Quoted(name).c_str(), kHwDetectModule));
    return kHwDetectModule;
}

FarProc SimulatedPc::GetProcAddress(HMODULE module, const char* name) {
    FarProc proc = 0;
    if (name && module == kHwDetectModule && hw_detect_loads_ > 0 && SameName(name, "hw_detect"))
        proc = kHwDetectProc;
    if (name && module == kUserModule && config_.user_postmessage && SameName(name, "PostMessage"))
        proc = kPostMessageProc;
    Note(Format("GetProcAddress 0x%04X %s -> %s", module, Quoted(name).c_str(),
                proc ? "found" : "not found"));
    return proc;
}

void SimulatedPc::FreeLibrary(HMODULE module) {
    Note(Format("FreeLibrary 0x%04X", module));
    if (module == kHwDetectModule && hw_detect_loads_ > 0) --hw_detect_loads_;
}

HMODULE SimulatedPc::GetModuleHandle(const char* name) {
    HMODULE module = 0;
    const std::string_view file = ModuleFileName(name ? name : "");
    if (SameName(file, "USER") || SameName(file, "USER.EXE"))
        module = kUserModule;
    else if (hw_detect_loads_ > 0 && (SameName(file, "TAVKHW") || SameName(file, "tavkhw.dll")))
        module = kHwDetectModule;
    Note(Format("GetModuleHandle %s -> 0x%04X", Quoted(name).c_str(), module));
    return module;
}

// Function 4 answers the card identifier, function 7 copies the card's text; any other
// function answers 0xFFFF. A call through a freed module reaches nothing.
std::uint16_t SimulatedPc::CallHwDetect(FarProc proc, std::uint16_t function, std::uint16_t w1,
                                        std::uint16_t w2, std::uint16_t w3, void* buffer) {
    std::uint16_t result = 0xFFFF;
    if (proc == kHwDetectProc && hw_detect_loads_ > 0) {
        if (function == 4) {
            result = config_.card_id;
        } else if (function == 7 && buffer) {
            const std::string& text = config_.card_text;
            std::memcpy(buffer, text.c_str(), std::min(text.size(), kMaxCardText) + 1);
            result = 0;
        }
    }
    Note(Format("hw_detect(%u, %u, %u, %u) -> 0x%04X", function, w1, w2, w3, result));
    return result;
}

std::int16_t SimulatedPc::CallPostMessage(FarProc proc, std::uint16_t window, std::uint16_t message,
                                          std::uint16_t word_param, std::uint32_t long_param) {
    if (proc != kPostMessageProc) return 0;
    posted_.push_back({window, message, word_param, long_param});
    Note(Format("PostMessage window 0x%04X message 0x%04X wParam 0x%04X lParam 0x%08X", window,
                message, word_param, long_param));
    return 1;
}

// ----- Registry ------------------------------------------------------------------------------

namespace {

std::string KeyName(const std::optional<std::string>& path) {
    if (!path) return "(no such key)";
    return path->empty() ? "HKLM" : "HKLM\\" + *path;
}

const char* RegResult(std::int32_t result) {
    switch (result) {
        case ERROR_SUCCESS:
            return "ok";
        case ERROR_BADKEY:
            return "not found";
        case ERROR_MORE_DATA:
            return "more data";
        default:
            return "error";
    }
}

}  // namespace

std::int32_t SimulatedPc::RegOpenKey(HKEY root, const char* subkey, HKEY* result) {
    const std::int32_t status = registry_.Open(root, subkey, result);
    Note(Format("RegOpenKey %s \\ %s -> %s", KeyName(registry_.PathOf(root)).c_str(),
                Quoted(subkey).c_str(), RegResult(status)) +
         (status == ERROR_SUCCESS ? Format(", key 0x%04X", *result) : std::string()));
    return status;
}

std::int32_t SimulatedPc::RegQueryValueEx(HKEY key, const char* name, std::uint32_t*,
                                          std::uint32_t* type, std::uint8_t* data,
                                          std::uint32_t* size) {
    const std::uint32_t room = size ? *size : 0;
    const std::int32_t status = registry_.Query(key, name, type, data, size);
    std::string text =
        Format("RegQueryValueEx %s %s (room %u) -> %s", KeyName(registry_.PathOf(key)).c_str(),
               Quoted(name).c_str(), room, RegResult(status));
    if (status == ERROR_SUCCESS && data) text += " " + Quoted(reinterpret_cast<const char*>(data));
    Note(text);
    return status;
}

std::int32_t SimulatedPc::RegSetValueEx(HKEY key, const char* name, std::uint32_t,
                                        std::uint32_t type, const std::uint8_t* data,
                                        std::uint32_t size) {
    const std::int32_t status = registry_.Set(key, name, type, data, size);
    const std::string shown =
        data ? std::string(reinterpret_cast<const char*>(data), size).c_str() : "";
    Note(Format("RegSetValueEx %s %s = \"%s\" (%u bytes) -> %s",
                KeyName(registry_.PathOf(key)).c_str(), Quoted(name).c_str(), shown.c_str(), size,
                RegResult(status)));
    return status;
}

std::int32_t SimulatedPc::RegCloseKey(HKEY key) {
    const std::string name = KeyName(registry_.PathOf(key));
    const std::int32_t status = registry_.Close(key);
    Note(Format("RegCloseKey 0x%04X (%s) -> %s", key, name.c_str(), RegResult(status)));
    return status;
}

// ----- Virtual devices -----------------------------------------------------------------------

std::uint32_t SimulatedPc::GetVxdEntryPoint(std::uint16_t device_id) {
    std::uint32_t entry = 0;
    if (device_id == kVxdDisplay && config_.display_device) entry = kDisplayEntry;
    if (device_id == kVxdConfigManager) entry = kConfigManagerEntry;
    Note(Format("INT 2Fh AX=1684h BX=%04Xh: entry point %04X:%04X", device_id, entry >> 16,
                entry & 0xFFFF));
    return entry;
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
    Note(
        Format("VDD_GET_DISPLAY_CONFIG: %zu bytes, flags 0x%04X, adapter devnode %u, monitor "
               "devnode %u",
               filled, config_.display_flags, config_.adapter_devnode, config_.monitor_devnode));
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

}  // namespace simpc
