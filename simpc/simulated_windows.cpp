// The simulated Windows of the PC: files, SYSTEM.INI, modules and the registry functions,
// each traced as an event.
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
// In 16-bit Windows a LoadLibrary result below 32 is an error code rather than a handle, so
// callers must not take this value for a module.
constexpr HMODULE kFileNotFound = 2;
// The two procedure values are tokens, not addresses: nothing jumps to them, and CallPostMessage
// and CallHwDetect only compare against them. They must differ from each other and from 0, which
// GetProcAddress returns for "not found".
constexpr FarProc kPostMessageProc = 0x04000001;
constexpr FarProc kHwDetectProc = 0x10000001;

// Compares without regard to case. The length test comes first, so b[i] stays in range in the
// loop; the casts are needed because toupper is undefined for negative char values.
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
    // The colon counts as a separator too, so "C:TAVKHW.DLL" is cut at index 1 and gives
    // "TAVKHW.DLL". The result is a view into the caller's text and must not outlive it.
    const auto cut = name.find_last_of("\\:");
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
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
HFILE SimulatedPc::CommitFile(HFILE file) {
    return drives_.CommitFile(file);
}
std::int16_t SimulatedPc::RemoveFile(const char* path) {
    return drives_.RemoveFile(path);
}
std::int16_t SimulatedPc::RenameFile(const char* from, const char* to) {
    return drives_.RenameFile(from, to);
}
std::int16_t SimulatedPc::ReplaceFile(const char* from, const char* to) {
    return drives_.ReplaceFile(from, to);
}

// ----- Windows environment -------------------------------------------------------------------

std::int16_t SimulatedPc::GetPrivateProfileString(const char* section, const char* key,
                                                  const char* default_text, char* buffer,
                                                  std::int16_t size, const char* file) {
    return GetSystemProfileString(drives_, config().windows_directory, section, key, default_text,
                                  buffer, size, file);
}

std::uint16_t SimulatedPc::GetWindowsDirectory(char* buffer, std::uint16_t size) {
    const std::string& dir = config().windows_directory;
    if (!buffer || size < dir.size() + 1) return static_cast<std::uint16_t>(dir.size() + 1);
    std::memcpy(buffer, dir.c_str(), dir.size() + 1);
    return static_cast<std::uint16_t>(dir.size());
}

std::uint32_t SimulatedPc::GetVersion() {
    return config().VersionCode();
}

// Empty, as this class keeps no lock for the call to release.
void SimulatedPc::UnlockData() {}

// ----- Modules -------------------------------------------------------------------------------

HMODULE SimulatedPc::LoadLibrary(const char* name) {
    if (!name || !SameName(ModuleFileName(name), "tavkhw.dll") || !config().card_detect) {
        Note("LoadLibrary " + Quoted(name) + " -> 2 (file not found)");
        return kFileNotFound;
    }
    ++hw_detect_loads_;
    Note(Format("LoadLibrary %s -> 0x%04X", Quoted(name).c_str(), kHwDetectModule));
    return kHwDetectModule;
}

// Export names are matched exactly, as the system's loader does; module names are file names
// and match without regard to case.
FarProc SimulatedPc::GetProcAddress(HMODULE module, const char* name) {
    FarProc proc = 0;
    if (name && module == kHwDetectModule && hw_detect_loads_ > 0 &&
        std::strcmp(name, "hw_detect") == 0)
        proc = kHwDetectProc;
    if (name && module == kUserModule && config().user_postmessage &&
        std::strcmp(name, "PostMessage") == 0)
        proc = kPostMessageProc;
    Note(Format("GetProcAddress 0x%04X %s -> %s", module, Quoted(name).c_str(),
                proc ? "found" : "not found"));
    return proc;
}

void SimulatedPc::FreeLibrary(HMODULE module) {
    Note(Format("FreeLibrary 0x%04X", module));
    // Stops at zero, so surplus frees cannot cancel a later load. Freeing any other handle, USER
    // included, is only noted.
    if (module == kHwDetectModule && hw_detect_loads_ > 0) --hw_detect_loads_;
}

HMODULE SimulatedPc::GetModuleHandle(const char* name) {
    HMODULE module = 0;
    // A null name becomes an empty one, which matches no module and gives 0. Finding a module here
    // does not add to its load count.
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
            result = config().card_id;
        } else if (function == 7 && buffer) {
            const std::string& text = config().card_text;
            std::memcpy(buffer, text.c_str(), std::min(text.size(), kMaxCardText) + 1);
            result = 0;
        }
    }
    Note(Format("hw_detect(%u, %u, %u, %u) -> 0x%04X", function, w1, w2, w3, result));
    return result;
}

std::int16_t SimulatedPc::CallPostMessage(FarProc proc, std::uint16_t window, std::uint16_t message,
                                          std::uint16_t word_param, std::uint32_t long_param) {
    // A wrong procedure value returns before anything is recorded, so unlike hw_detect it leaves
    // no event.
    if (proc != kPostMessageProc) return 0;
    posted_.push_back({window, message, word_param, long_param});
    Note(Format("PostMessage window 0x%04X message 0x%04X wParam 0x%04X lParam 0x%08X", window,
                message, word_param, long_param));
    return 1;
}

// ----- Registry ------------------------------------------------------------------------------

namespace {

// Names a key for the trace: no path means the handle is unknown, and an empty path is the root
// itself. "SOFTWARE" becomes "HKLM\SOFTWARE".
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
    // The registry call has already been made, so its result is the same with the trace on or off;
    // only the wording of the event is skipped.
    if (!tracing()) return Untraced(status);
    // The new key is read from *result only after success.
    Note(Format("RegOpenKey %s \\ %s -> %s", KeyName(registry_.PathOf(root)).c_str(),
                Quoted(subkey).c_str(), RegResult(status)) +
         (status == ERROR_SUCCESS ? Format(", key 0x%04X", *result) : std::string()));
    return status;
}

std::int32_t SimulatedPc::RegQueryValueEx(HKEY key, const char* name, std::uint32_t*,
                                          std::uint32_t* type, std::uint8_t* data,
                                          std::uint32_t* size) {
    // Saved before the query, which receives the same pointer and may overwrite the size; the
    // trace shows the room the caller offered.
    const std::uint32_t room = size ? *size : 0;
    const std::int32_t status = registry_.Query(key, name, type, data, size);
    if (!tracing()) return Untraced(status);
    std::string text =
        Format("RegQueryValueEx %s %s (room %u) -> %s", KeyName(registry_.PathOf(key)).c_str(),
               Quoted(name).c_str(), room, RegResult(status));
    if (status == ERROR_SUCCESS && data)
        text.append(" ").append(Quoted(reinterpret_cast<const char*>(data)));
    Note(text);
    return status;
}

std::int32_t SimulatedPc::RegSetValueEx(HKEY key, const char* name, std::uint32_t,
                                        std::uint32_t type, const std::uint8_t* data,
                                        std::uint32_t size) {
    const std::int32_t status = registry_.Set(key, name, type, data, size);
    // Building the string with size bounds the read even if data has no terminator, and c_str()
    // then cuts it at the first zero byte: 4 bytes holding "abc" and a zero show as abc.
    const std::string shown =
        data ? std::string(reinterpret_cast<const char*>(data), size).c_str() : "";
    Note(Format("RegSetValueEx %s %s = \"%s\" (%u bytes) -> %s",
                KeyName(registry_.PathOf(key)).c_str(), Quoted(name).c_str(), shown.c_str(), size,
                RegResult(status)));
    return status;
}

std::int32_t SimulatedPc::RegCloseKey(HKEY key) {
    if (!tracing()) return Untraced(registry_.Close(key));
    // The path is looked up while the key is still open, because the handle may no longer lead to
    // it after Close.
    const std::string name = KeyName(registry_.PathOf(key));
    const std::int32_t status = registry_.Close(key);
    Note(Format("RegCloseKey 0x%04X (%s) -> %s", key, name.c_str(), RegResult(status)));
    return status;
}

}  // namespace simpc
