// Loading a machine folder and routing the platform operations to the parts of the PC.
#include "simpc/simulated_pc.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "simpc/system_profile.h"
#include "simpc/virtual_time.h"
#include "vidsyn/vidsyn.h"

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

constexpr std::uint16_t kTimerCounter = 0x42;
constexpr std::uint16_t kTimerControl = 0x43;
constexpr std::uint16_t kTimerGate = 0x61;
constexpr std::uint16_t kAuxPort = 0xE2;
constexpr std::uint16_t kInputStatus1 = 0x3DA;

std::string Format(const char* format, auto... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

std::string Show(const char* text) {
    return text ? "\"" + std::string(text) + "\"" : "(none)";
}

bool IsIndexPort(std::uint16_t port) {
    return port == 0x3C4 || port == 0x3D4 || port == 0x3CE;
}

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
    Registry registry;
    std::string registry_text;
    if (ReadWholeFile(folder / "registry.reg", registry_text))
        registry = Registry::Parse(registry_text, (folder / "registry.reg").string(), errors);
    DosDrives drives(folder);
    if (errors.size() == before && !drives.HostPath(config.windows_directory.c_str(), false))
        errors.push_back({(folder / "machine.ini").string(), 0,
                          "the Windows directory " + config.windows_directory +
                              " does not exist on the machine's drives"});
    if (errors.size() != before) return nullptr;
    return std::make_unique<SimulatedPc>(std::move(drives), std::move(config), std::move(registry));
}

std::unique_ptr<SimulatedPc> SimulatedPc::ForHostFiles() {
    return std::make_unique<SimulatedPc>(DosDrives::HostFiles(), MachineConfig{});
}

SimulatedPc::SimulatedPc(DosDrives drives, MachineConfig config, Registry registry)
    : folder_(drives.machine_root()),
      drives_(std::move(drives)),
      config_(std::move(config)),
      registry_(std::move(registry)) {}

bool SimulatedPc::SaveRegistry() const {
    return !folder_.empty() && registry_.Save(folder_ / "registry.reg");
}

std::string SimulatedPc::TraceText() const {
    return FoldTrace(trace_,
                     TraceContext{&aux_.messages(), &aux_.clock_words(), config_.mmio_selector});
}

std::string SimulatedPc::TakeTraceText() {
    std::string text = TraceText();
    trace_.Take();
    return text;
}

void SimulatedPc::Note(std::string text) {
    trace_.Event(now_ns_, std::move(text));
}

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
        Note("LoadLibrary " + Show(name) + " -> 2 (file not found)");
        return kFileNotFound;
    }
    ++hw_detect_loads_;
    Note(Format("LoadLibrary %s -> 0x%04X", Show(name).c_str(), kHwDetectModule));
    return kHwDetectModule;
}

FarProc SimulatedPc::GetProcAddress(HMODULE module, const char* name) {
    FarProc proc = 0;
    if (name && module == kHwDetectModule && hw_detect_loads_ > 0 && SameName(name, "hw_detect"))
        proc = kHwDetectProc;
    if (name && module == kUserModule && config_.user_postmessage && SameName(name, "PostMessage"))
        proc = kPostMessageProc;
    Note(Format("GetProcAddress 0x%04X %s -> %s", module, Show(name).c_str(),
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
    Note(Format("GetModuleHandle %s -> 0x%04X", Show(name).c_str(), module));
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
                Show(subkey).c_str(), RegResult(status)) +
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
               Show(name).c_str(), room, RegResult(status));
    if (status == ERROR_SUCCESS && data) text += " " + Show(reinterpret_cast<const char*>(data));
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
                KeyName(registry_.PathOf(key)).c_str(), Show(name).c_str(), shown.c_str(), size,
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

// ----- BIOS, ports and memory-mapped registers -------------------------------------------------

void SimulatedPc::Int10(BiosRegisters& registers) {
    const BiosRegisters in = registers;
    const std::uint64_t when = Tick();
    std::string meaning;
    if (in.ax == 0x4F80) {
        if (config_.bios_signature) {
            registers.ax = VIDSYN_SIGNATURE_LOW;
            registers.dx = VIDSYN_SIGNATURE_HIGH;
            meaning = "vendor signature";
        } else {
            meaning = "not supported";
        }
    } else if (in.ax == 0x4F02) {
        card_.ResetToTextMode();
        registers.ax = 0x004F;
        meaning = Format("set VESA mode %03Xh%s", in.bx & 0x3FFF,
                         (in.bx & 0x8000) ? ", keep memory" : "");
    } else if ((in.ax >> 8) == 0x00) {
        card_.ResetToTextMode();
        meaning = Format("set mode %02Xh", in.ax & 0xFF);
    } else {
        meaning = "not supported";
    }
    bios_calls_.push_back({in, registers, when});
    trace_.Event(when, Format("INT 10h AX=%04X BX=%04X -> AX=%04X DX=%04X: ", in.ax, in.bx,
                              registers.ax, registers.dx) +
                           meaning);
}

// ----- Ports ---------------------------------------------------------------------------------

std::uint64_t SimulatedPc::Tick() {
    const std::uint64_t now = now_ns_;
    now_ns_ += kAccessCostNs;
    return now;
}

void SimulatedPc::RecordPort(TraceKind kind, std::uint16_t port, std::uint32_t value,
                             std::uint64_t now, std::uint8_t index, bool index_write,
                             bool ignored) {
    TraceEntry entry;
    entry.time_ns = now;
    entry.kind = kind;
    entry.port = port;
    entry.value = value;
    entry.index = index;
    entry.index_write = index_write;
    entry.ignored = ignored;
    trace_.Record(entry);
}

std::uint8_t SimulatedPc::ReadPort(std::uint16_t port, std::uint64_t now) {
    switch (port) {
        case kTimerCounter:
            return timer_.ReadCounter(now);
        case kTimerControl:
            return 0xFF;  // write-only
        case kTimerGate:
            return timer_.ReadPort61(now);
        case kAuxPort:
            return aux_.Read();
        default:
            break;
    }
    std::uint8_t status = 0;
    if (port == kInputStatus1)
        status = InputStatus1(ComputeFrameTiming(card_), now, config_.card_retrace);
    std::uint8_t value = 0xFF;
    if (!card_.Read(port, status, &value)) ++card_.counters.unknown_port_accesses;
    return value;
}

// Returns whether a lock refused the write.
bool SimulatedPc::WritePort(std::uint16_t port, std::uint8_t value, std::uint64_t now) {
    switch (port) {
        case kTimerCounter:
            timer_.WriteCounter(value, now);
            return false;
        case kTimerControl:
            timer_.WriteControl(value, now);
            return false;
        case kTimerGate:
            timer_.WritePort61(value, now);
            return false;
        case kAuxPort:
            aux_.Write(value, trace_.next_seq());
            return false;
        default:
            break;
    }
    bool ignored = false;
    if (!card_.Write(port, value, &ignored)) ++card_.counters.unknown_port_accesses;
    return ignored;
}

std::uint8_t SimulatedPc::InByte(std::uint16_t port) {
    const std::uint64_t now = Tick();
    const std::uint8_t index = card_.CurrentIndex(port);
    const std::uint8_t value = ReadPort(port, now);
    RecordPort(TraceKind::kIn, port, value, now, index, false, false);
    return value;
}

void SimulatedPc::OutByte(std::uint16_t port, std::uint8_t value) {
    const std::uint64_t now = Tick();
    const std::uint8_t index = card_.CurrentIndex(port);
    const bool index_write = IsIndexPort(port) || (port == 0x3C0 && !card_.attribute_data_next());
    const bool ignored = WritePort(port, value, now);
    RecordPort(TraceKind::kOut, port, value, now, index, index_write, ignored);
}

std::uint16_t SimulatedPc::InWord(std::uint16_t port) {
    const std::uint64_t now = Tick();
    const std::uint8_t low = ReadPort(port, now);
    const std::uint8_t high = ReadPort(static_cast<std::uint16_t>(port + 1), now);
    const auto value = static_cast<std::uint16_t>(low | high << 8);
    RecordPort(TraceKind::kIn16, port, value, now, 0, false, false);
    return value;
}

void SimulatedPc::OutWord(std::uint16_t port, std::uint16_t value) {
    const std::uint64_t now = Tick();
    const bool low_ignored = WritePort(port, static_cast<std::uint8_t>(value), now);
    const bool high_ignored =
        WritePort(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8), now);
    RecordPort(TraceKind::kOut16, port, value, now, 0, false, low_ignored || high_ignored);
}

// ----- Memory-mapped registers ---------------------------------------------------------------

// Only the selector that the card's window was given answers, and only at whole 32-bit
// registers; anything else reaches no register and is counted.
bool SimulatedPc::MmioReachable(std::uint16_t selector, std::uint16_t offset) {
    if (selector != config_.mmio_selector) {
        ++card_.counters.bad_selector_accesses;
        return false;
    }
    if (offset % 4 != 0) {
        ++card_.counters.misaligned_mmio_accesses;
        return false;
    }
    return true;
}

std::uint32_t SimulatedPc::ReadMmio32(std::uint16_t selector, std::uint16_t offset) {
    const std::uint64_t now = Tick();
    std::uint32_t value = 0xFFFFFFFFu;
    const bool reachable = MmioReachable(selector, offset);
    if (reachable) {
        auto it = mmio_.find(offset);
        value = it == mmio_.end() ? 0 : it->second;
    }
    RecordPort(TraceKind::kMmioRead, offset, value, now, 0, false, !reachable);
    return value;
}

void SimulatedPc::WriteMmio32(std::uint16_t selector, std::uint16_t offset, std::uint32_t value) {
    const std::uint64_t now = Tick();
    const bool reachable = MmioReachable(selector, offset);
    if (reachable) mmio_[offset] = value;
    RecordPort(TraceKind::kMmioWrite, offset, value, now, 0, false, !reachable);
}

}  // namespace simpc
