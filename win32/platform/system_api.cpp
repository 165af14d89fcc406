// The Win32 calls behind system_api.h, with the handle tables that keep them 16 bits wide.
#include "win32/platform/system_api.h"

#include <windows.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "win32/platform/lasting_keys.h"

namespace win32api {
namespace {

// --- Handle tables: a slot's number is its index plus the table's first handle.

constexpr int kFirstFile = 5;
// Handles run from 5 to 254. An entry of open_files means something only while file_used is true
// at the same index.
constexpr int kMaxFiles = 250;
HFILE open_files[kMaxFiles];
bool file_used[kMaxFiles];

constexpr int kFirstModule = 0x0100;
constexpr int kMaxModules = 32;
// A slot is free exactly when its module is null, so the two flags matter only beside a module.
struct ModuleSlot {
    HMODULE module = nullptr;
    bool loaded = false;  // from ModuleLoad, freed by ModuleFree; else found, never freed
    bool user = false;    // USER: functions also by their ANSI names
};
ModuleSlot modules[kMaxModules];

// A key's number is its index plus 1, which leaves 0 to mean no key; a null entry is a free slot.
constexpr int kMaxKeys = 32;
HKEY open_keys[kMaxKeys];

// Maps a handle to its table entry, or to null when it is out of range or not open. The -1 of a
// failed open gives index -6, so passing it on fails cleanly in the calls below.
HFILE* FileSlot(std::int16_t file) {
    const int index = file - kFirstFile;
    if (index < 0 || index >= kMaxFiles || !file_used[index]) return nullptr;
    return &open_files[index];
}

// Takes over the system handle: it ends up either in the lowest free slot or closed. The lowest
// number is reused first, so after 5 and 6 are opened and 5 is closed, the next file is 5 again.
std::int16_t KeepFile(HFILE file) {
    if (file == HFILE_ERROR) return -1;
    for (int i = 0; i < kMaxFiles; ++i) {
        if (file_used[i]) continue;
        file_used[i] = true;
        open_files[i] = file;
        return static_cast<std::int16_t>(kFirstFile + i);
    }
    _lclose(file);  // the table is full, as DOS runs out of handles
    return -1;
}

// Returns the module's number, or 0 when the table is full. A found module shares a slot that
// already holds it, so repeated lookups do not use up the table. A loaded one takes a new slot
// each time, because each successful LoadLibrary needs a FreeLibrary of its own.
std::uint16_t KeepModule(HMODULE module, bool loaded, bool user) {
    for (int i = 0; i < kMaxModules; ++i) {
        if (modules[i].module == module && !loaded)
            return static_cast<std::uint16_t>(kFirstModule + i);
    }
    for (int i = 0; i < kMaxModules; ++i) {
        if (modules[i].module) continue;
        modules[i] = {module, loaded, user};
        return static_cast<std::uint16_t>(kFirstModule + i);
    }
    // Without a slot nobody could free this load later, so its reference is given back here. A
    // found module carries no reference to return.
    if (loaded) FreeLibrary(module);
    return 0;
}

ModuleSlot* ModuleSlotOf(std::uint16_t handle) {
    const int index = handle - kFirstModule;
    if (index < 0 || index >= kMaxModules || !modules[index].module) return nullptr;
    return &modules[index];
}

// Compares without regard to case. The loop stops at the end of the shorter text, and the last
// comparison is true only when both ended there: "USER" and "user" match, "USER" and "USER.EXE" do
// not.
bool SameName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) !=
            std::toupper(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// The 32-bit module behind a 16-bit system module's name ("USER" is user32.dll).
const char* SystemModuleFile(const char* name) {
    for (const char* user : {"USER", "USER.EXE"})
        if (SameName(name, user)) return "user32.dll";
    for (const char* kernel : {"KERNEL", "KERNEL.EXE"})
        if (SameName(name, kernel)) return "kernel32.dll";
    return nullptr;
}

// Accepts both kinds of key the registry calls take: a predefined root or a number from open_keys.
// Null means the number is 0, above 32, or its slot is empty.
HKEY KeyOf(std::uint32_t key) {
    // Windows defines its root keys as sign-extended 32-bit values, so the cast goes through LONG:
    // in a 64-bit process 0x80000002 becomes 0xFFFFFFFF80000002.
    if (key >= 0x80000000u)
        return reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(key)));
    if (key == 0 || key > kMaxKeys) return nullptr;
    return open_keys[key - 1];
}

}  // namespace

// ----- Files ----------------------------------------------------------------------------------

std::int16_t FileOpen(const char* path, std::uint16_t mode) {
    return KeepFile(_lopen(path, mode));
}

std::int16_t FileCreate(const char* path, std::uint16_t attributes) {
    return KeepFile(_lcreat(path, attributes));
}

std::uint16_t FileRead(std::int16_t file, void* buffer, std::uint16_t count) {
    HFILE* slot = FileSlot(file);
    if (!slot) return 0xFFFF;
    const UINT read = _lread(*slot, buffer, count);
    // _lread reports failure as a 32-bit -1, tested before the count is narrowed to 16 bits.
    return read == static_cast<UINT>(HFILE_ERROR) ? 0xFFFF : static_cast<std::uint16_t>(read);
}

std::uint16_t FileWrite(std::int16_t file, const void* buffer, std::uint16_t count) {
    HFILE* slot = FileSlot(file);
    if (!slot) return 0xFFFF;
    if (count == 0) return 0;
    const UINT written = _lwrite(*slot, static_cast<LPCCH>(buffer), count);
    return written == static_cast<UINT>(HFILE_ERROR) ? 0xFFFF : static_cast<std::uint16_t>(written);
}

std::int32_t FileSeek(std::int16_t file, std::int32_t offset, std::int16_t origin) {
    HFILE* slot = FileSlot(file);
    // The origins are 0 for the start, 1 for the current position and 2 for the end.
    if (!slot || origin < 0 || origin > 2) return -1;
    return _llseek(*slot, offset, origin);
}

std::int16_t FileCommit(std::int16_t file) {
    HFILE* slot = FileSlot(file);
    if (!slot) return -1;
    const HANDLE handle = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(*slot));
    return FlushFileBuffers(handle) ? 0 : -1;
}

std::int16_t FileClose(std::int16_t file) {
    HFILE* slot = FileSlot(file);
    if (!slot) return -1;
    const HFILE result = _lclose(*slot);
    // The slot is released even when _lclose reports an error, so the number is invalid after this
    // call whatever it returns.
    file_used[file - kFirstFile] = false;
    return result == HFILE_ERROR ? -1 : 0;
}

namespace {

// Only a missing file or folder becomes 2; every other system error is folded into 5. It reads no
// state itself, so callers must fetch GetLastError right after the failed call.
int DosError(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 2 : 5;
}

}  // namespace

int DeletePath(const char* path) {
    return DeleteFileA(path) ? 0 : DosError(GetLastError());
}

// Both renames are written through: the new name is on the disk when they return.
int MovePath(const char* from, const char* to) {
    return MoveFileExA(from, to, MOVEFILE_WRITE_THROUGH) ? 0 : DosError(GetLastError());
}

int ReplacePath(const char* from, const char* to) {
    const DWORD attributes = GetFileAttributesA(to);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0)
        return 5;  // a read-only file or a folder is not replaced
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : DosError(GetLastError());
}

bool ReplacePathAtRestart(const char* from, const char* to) {
    return MoveFileExA(from, to, MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING) != 0;
}

// ----- Profiles and the environment ----------------------------------------------------------

int ReadIniString(const char* section, const char* key, const char* default_text, char* buffer,
                  int size, const char* file) {
    // Size is signed here but a DWORD in the system call, where -1 would turn into 4294967295
    // bytes of room.
    if (size <= 0) return 0;
    return static_cast<int>(GetPrivateProfileStringA(section, key, default_text, buffer,
                                                     static_cast<DWORD>(size), file));
}

bool WriteIniString(const char* section, const char* key, const char* value, const char* file) {
    return WritePrivateProfileStringA(section, key, value, file) != 0;
}

bool FlushIniFile(const char* file) {
    if (file == nullptr) return false;
    // Flushing the cache always answers FALSE, so its answer says nothing.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, file);
    std::string path = file;
    if (std::strpbrk(file, "\\/:") == nullptr) {
        char windows[MAX_PATH];
        const UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) return false;
        path = std::string(windows) + "\\" + file;
    }
    const HANDLE handle =
        CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool flushed = FlushFileBuffers(handle) != 0;
    CloseHandle(handle);
    return flushed;
}

int ReadIniSection(const char* section, char* buffer, int size, const char* file) {
    // The list ends in two NULs, so a buffer of two characters or fewer has no room for any text.
    if (size <= 2) return 0;
    return static_cast<int>(
        GetPrivateProfileSectionA(section, buffer, static_cast<DWORD>(size), file));
}

unsigned WindowsDirectory(char* buffer, unsigned size) {
    return GetWindowsDirectoryA(buffer, size);
}

std::uint32_t SystemVersion() {
    return GetVersion();
}

// ----- The library's lock ------------------------------------------------------------------

// A ticket lock: each caller draws the next number and runs when the number served reaches
// it, so callers run in the order they came and none waits for more than the calls drawn
// before its own. A slim reader/writer lock alone is not fair: a thread that leaves and
// enters again at once takes it before a thread that has waited all along. So the number is
// drawn without any lock; the guard lock only lets a caller whose turn has not come sleep
// until the number served changes, and is never held during a call.
namespace {
std::atomic<unsigned long long> next_ticket{0};
std::atomic<unsigned long long> now_serving{0};  // changed only with ticket_guard held
SRWLOCK ticket_guard = SRWLOCK_INIT;  // static: ready before the first call, nothing to free
CONDITION_VARIABLE turn_changed = CONDITION_VARIABLE_INIT;
}  // namespace

void EnterLibrary() {
    const unsigned long long ticket = next_ticket.fetch_add(1);
    if (now_serving.load() == ticket) return;
    AcquireSRWLockExclusive(&ticket_guard);
    while (now_serving.load() != ticket)
        SleepConditionVariableSRW(&turn_changed, &ticket_guard, INFINITE, 0);
    ReleaseSRWLockExclusive(&ticket_guard);
}

void LeaveLibrary() {
    // Under the guard, so that a caller that has just seen the old number is asleep, and is
    // woken, before the new one counts.
    AcquireSRWLockExclusive(&ticket_guard);
    now_serving.fetch_add(1);
    ReleaseSRWLockExclusive(&ticket_guard);
    WakeAllConditionVariable(&turn_changed);
}

// ----- Modules --------------------------------------------------------------------------------

std::uint16_t ModuleLoad(const char* name) {
    HMODULE module = LoadLibraryA(name);
    if (!module) {
        switch (GetLastError()) {
            case ERROR_FILE_NOT_FOUND:
            case ERROR_MOD_NOT_FOUND:
            case ERROR_DLL_NOT_FOUND:  // what Wine answers for a module it cannot find
                return 2;
            case ERROR_PATH_NOT_FOUND:
                return 3;
            case ERROR_NOT_ENOUGH_MEMORY:
            case ERROR_OUTOFMEMORY:
                return 8;
            default:
                return 11;
        }
    }
    // Handles start at 0x0100, so a caller can tell them from the error codes, which are 11 at
    // most. A full module table is reported as 8, out of memory.
    const std::uint16_t handle = KeepModule(module, true, false);
    return handle ? handle : 8;
}

// A system module is loaded when the process has not loaded it yet: a program that never
// imports user32 still gets USER's functions. It stays loaded for the process's life.
std::uint16_t ModuleFind(const char* name) {
    if (!name) return 0;
    if (const char* file = SystemModuleFile(name)) {
        // GetModuleHandle adds no reference, so the lookup comes first and LoadLibrary runs only
        // when the module is absent.
        HMODULE module = GetModuleHandleA(file);
        if (!module) module = LoadLibraryA(file);
        return module ? KeepModule(module, false, true) : 0;
    }
    HMODULE module = GetModuleHandleA(name);
    return module ? KeepModule(module, false, false) : 0;
}

std::uintptr_t ModuleProc(std::uint16_t handle, const char* name) {
    ModuleSlot* slot = ModuleSlotOf(handle);
    if (!slot || !name) return 0;
    // The exact name goes first, since many USER functions have no ANSI variant. Only a miss in a
    // slot marked user is tried again with "A": "PostMessage" becomes "PostMessageA".
    FARPROC proc = GetProcAddress(slot->module, name);
    if (!proc && slot->user) proc = GetProcAddress(slot->module, (std::string(name) + "A").c_str());
    return reinterpret_cast<std::uintptr_t>(proc);
}

void ModuleFree(std::uint16_t handle) {
    ModuleSlot* slot = ModuleSlotOf(handle);
    // A handle from ModuleFind is left alone and stays valid, because its slot may be shared by
    // several lookups.
    if (!slot || !slot->loaded) return;
    FreeLibrary(slot->module);
    *slot = ModuleSlot{};
}

// ----- Registry -------------------------------------------------------------------------------

namespace {
// Opened for reading and writing, or for reading only where the caller may not write.
LONG OpenForLibrary(HKEY parent, const char* subkey, HKEY* key) {
    const LONG status = RegOpenKeyExA(parent, subkey, 0, KEY_READ | KEY_SET_VALUE, key);
    if (status != ERROR_ACCESS_DENIED) return status;
    return RegOpenKeyExA(parent, subkey, 0, KEY_READ, key);
}
}  // namespace

std::int32_t RegistryOpen(std::uint32_t root, const char* subkey, std::uint32_t* result) {
    HKEY parent = KeyOf(root);
    if (!parent || !result) return ERROR_INVALID_HANDLE;
    int free_slot = -1;
    for (int i = 0; i < kMaxKeys && free_slot < 0; ++i)
        if (!open_keys[i]) free_slot = i;
    if (free_slot < 0) return ERROR_TOO_MANY_OPEN_FILES;
    HKEY key = nullptr;
    LONG status = OpenForLibrary(parent, subkey, &key);
    if (status == ERROR_FILE_NOT_FOUND && parent == HKEY_LOCAL_MACHINE && subkey) {
        // A Windows 95 key the system has no place for is read from its lasting copy.
        char lasting[512];
        const int length =
            std::snprintf(lasting, sizeof lasting, "%s\\%s", win32::kLastingKeys, subkey);
        if (length > 0 && static_cast<std::size_t>(length) < sizeof lasting &&
            OpenForLibrary(parent, lasting, &key) == ERROR_SUCCESS)
            status = ERROR_SUCCESS;
    }
    if (status != ERROR_SUCCESS) return status;
    open_keys[free_slot] = key;
    *result = static_cast<std::uint32_t>(free_slot + 1);
    return ERROR_SUCCESS;
}

// The value is read whole into a buffer of its own first, so that a value too large for the
// caller's buffer copies nothing.
std::int32_t RegistryQuery(std::uint32_t key, const char* name, std::uint32_t* type,
                           std::uint8_t* data, std::uint32_t* size) {
    HKEY handle = KeyOf(key);
    if (!handle) return ERROR_INVALID_HANDLE;
    DWORD needed = 0, value_type = 0;
    LONG status = RegQueryValueExA(handle, name, nullptr, &value_type, nullptr, &needed);
    if (status != ERROR_SUCCESS) return status;
    if (type) *type = value_type;
    // The caller's room must be saved before *size is overwritten with the size needed. With room
    // for 4 bytes and a value of 10, the caller gets ERROR_MORE_DATA, *size is 10 and data is
    // untouched. A null size counts as no room.
    const std::uint32_t room = size ? *size : 0;
    if (size) *size = needed;
    // Null data asks only for the type and size, which are already stored.
    if (!data) return ERROR_SUCCESS;
    if (needed > room) return ERROR_MORE_DATA;
    std::string value(needed, '\0');
    // The value may change between the two queries, so the second one's own count decides what is
    // copied and reported.
    DWORD got = needed;
    status = RegQueryValueExA(handle, name, nullptr, &value_type,
                              reinterpret_cast<BYTE*>(value.data()), &got);
    if (status != ERROR_SUCCESS) return status;
    if (got > room) return ERROR_MORE_DATA;
    std::memcpy(data, value.data(), got);
    if (size) *size = got;
    return ERROR_SUCCESS;
}

std::int32_t RegistrySet(std::uint32_t key, const char* name, std::uint32_t type,
                         const std::uint8_t* data, std::uint32_t size) {
    HKEY handle = KeyOf(key);
    if (!handle) return ERROR_INVALID_HANDLE;
    return RegSetValueExA(handle, name, 0, type, data, size);
}

std::int32_t RegistryClose(std::uint32_t key) {
    // Predefined roots are refused here, being above 32; only keys numbered by RegistryOpen can be
    // closed.
    if (key == 0 || key > kMaxKeys || !open_keys[key - 1]) return ERROR_INVALID_HANDLE;
    const LONG status = RegCloseKey(open_keys[key - 1]);
    // The slot is cleared whatever RegCloseKey answered, so the number can be given out again.
    open_keys[key - 1] = nullptr;
    return status;
}

}  // namespace win32api
