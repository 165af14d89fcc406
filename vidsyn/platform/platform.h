// The platform interface: the only way the library reaches anything outside itself, in two
// tables of operations.
//
// SystemServices is what the system around the library gives a 16-bit Windows display library:
// KERNEL's file functions, SYSTEM.INI and the Windows environment, module loading and the
// registry. CardBus is what reaches the graphics card and the PC's own devices: the video BIOS,
// the Windows 95 virtual devices behind interrupt 2Fh, I/O ports (the card's and timer channel
// 2's) and the card's memory-mapped registers. A Platform is one object that gives both. The
// library never calls a slot directly but through the wrappers of system_calls.h, the single
// choke point where a missing part is caught and answered by the null platform
// (null_platform.h).
//
// Implementations: the simulated PC (simpc/), whose hardware model is the card bus and whose
// machine folder gives the system services; the Win32 back-end (win32/platform/) that the
// Windows library VSYNCTL.DLL is built on, which gives the system services from Win32 and takes
// the card bus from the simulated PC's hardware; the null platform; and the test fakes
// (tests/support/), of which the fault-injecting wrapper wraps the system services only.
// Nothing here may name a host operating system.
//
// Integer widths follow the 16-bit Windows API: handles and counts are 16 bits, registry and
// virtual-device values 32 bits. A "far pointer" of the original API is a native pointer here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace vidsyn {

// ----- Types and constants of the system API -----------------------------------------------

using HFILE = std::int16_t;                    // DOS file handle as KERNEL returns it
constexpr HFILE HFILE_ERROR = -1;              // failure value of every KERNEL file function
constexpr std::uint16_t kLreadError = 0xFFFF;  // _lread/_lwrite failure (HFILE_ERROR as UINT)

// _lopen access modes.
constexpr std::uint16_t OF_READ = 0x0000;
constexpr std::uint16_t OF_WRITE = 0x0001;
constexpr std::uint16_t OF_READWRITE = 0x0002;

// _llseek origins.
constexpr std::int16_t SEEK_FROM_START = 0;
constexpr std::int16_t SEEK_FROM_CURRENT = 1;
constexpr std::int16_t SEEK_FROM_END = 2;

// Module handle; values of 32 and below are error codes, as LoadLibrary reports them.
using HMODULE = std::uint16_t;
constexpr HMODULE kModuleLoadLimit = 32;

// An exported procedure found by GetProcAddress; 0 means not found. Opaque to the library:
// it is only ever handed back to the Call* operations below.
using FarProc = std::uintptr_t;

using HKEY = std::uint32_t;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr std::int32_t ERROR_SUCCESS = 0;
constexpr std::int32_t ERROR_BADKEY = 2;       // key or value not found
constexpr std::int32_t ERROR_MORE_DATA = 234;  // value larger than the caller's buffer
constexpr std::uint32_t REG_SZ = 1;

// Virtual device identifiers used with GetVxdEntryPoint.
constexpr std::uint16_t kVxdDisplay = 0x000A;        // VDD
constexpr std::uint16_t kVxdConfigManager = 0x0033;  // CONFIGMG
constexpr std::uint32_t VDD_GET_DISPLAY_CONFIG = 0x85;
constexpr std::uint16_t CM_GET_DEVICE_ID = 7;

// Registers of a real-mode interrupt 10h call, in and out.
struct BiosRegisters {
    std::uint16_t ax = 0;
    std::uint16_t bx = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;
};

// Registers of a call to a virtual device's protected-mode entry point.
struct VxdRegisters {
    std::uint32_t eax = 0;
    std::uint32_t ebx = 0;
    std::uint32_t ecx = 0;
    std::uint32_t edx = 0;
    void* es_di = nullptr;  // ES:DI, the record the device reads or fills
};

// ----- The system services -------------------------------------------------------------------

// Neither part is ever deleted through a pointer to it (a Platform may be), so that the null
// platform needs no destructor to run.
class SystemServices {
  public:
    // --- KERNEL file functions. Paths are DOS paths ("C:\WINDOWS\TAVK\TIMING\MONITOR.INI");
    // a relative path is taken against the current directory. No operation touches anything
    // outside the machine's drives.

    // _lopen: opens an existing file with OF_READ, OF_WRITE or OF_READWRITE. Returns a handle
    // (> 0) or HFILE_ERROR; never creates a file. The position starts at 0.
    virtual HFILE Lopen(const char* path, std::uint16_t mode) = 0;
    // _lcreat: creates the file for reading and writing, emptying it when it exists.
    // attributes 0 is a normal file. Returns a handle or HFILE_ERROR.
    virtual HFILE Lcreat(const char* path, std::uint16_t attributes) = 0;
    // _lread: reads up to count bytes at the current position. Returns the number read (less
    // than count only at the end of the file), or kLreadError on failure, in which case the
    // buffer's contents are undefined.
    virtual std::uint16_t Lread(HFILE file, void* buffer, std::uint16_t count) = 0;
    // _lwrite: writes count bytes at the current position. Returns the number written, which
    // is less than count when the disk is full, or kLreadError on failure. A count of 0
    // writes nothing (it does not truncate).
    virtual std::uint16_t Lwrite(HFILE file, const void* buffer, std::uint16_t count) = 0;
    // _llseek: moves the position by offset from origin (SEEK_FROM_*). Returns the new
    // position from the start, or -1 on failure (bad handle, resulting position below 0).
    virtual std::int32_t Llseek(HFILE file, std::int32_t offset, std::int16_t origin) = 0;
    // _lclose: closes the handle. Returns 0, or HFILE_ERROR for a handle that is not open or
    // when the data could not be written out.
    virtual HFILE Lclose(HFILE file) = 0;
    // Commit file (INT 21h AH=68h): writes the file's data and its directory entry out to the
    // disk, so that they survive a power loss from the moment it returns. Returns 0, or
    // HFILE_ERROR for a handle that is not open or when the data could not be written out.
    virtual HFILE CommitFile(HFILE file) = 0;
    // Removes a file. Returns 0 on success, non-zero when it does not exist or cannot be
    // removed.
    virtual std::int16_t RemoveFile(const char* path) = 0;
    // Renames a file within its drive. Returns 0 on success, non-zero when the source is
    // missing, the target already exists, or the rename fails. The new name is written
    // through to the disk before the call returns.
    virtual std::int16_t RenameFile(const char* from, const char* to) = 0;
    // Renames a file within its drive onto the name of another file, which it replaces in one
    // step: at every moment, a power loss included, `to` names either the old file or the new
    // one, never nothing. Written through to the disk before the call returns, as RenameFile.
    // Returns 0 on success, non-zero when the source is missing, the target is read-only or no
    // file, or the rename fails; `to` is then as it was.
    virtual std::int16_t ReplaceFile(const char* from, const char* to) = 0;

    // --- Windows environment.

    // GetPrivateProfileString on a system INI file (the library passes "SYSTEM.INI", found in
    // the Windows directory). Copies the value, or the default when the file, section or key
    // is missing, into buffer (size bytes, always terminated) and returns its length.
    virtual std::int16_t GetPrivateProfileString(const char* section, const char* key,
                                                 const char* default_text, char* buffer,
                                                 std::int16_t size, const char* file) = 0;
    // GetWindowsDirectory: writes the Windows directory (no trailing backslash) into buffer of
    // size bytes and returns its length, or the size needed when the buffer is too small (and
    // then writes nothing).
    virtual std::uint16_t GetWindowsDirectory(char* buffer, std::uint16_t size) = 0;
    // GetVersion: low byte of the low word the major version, high byte the minor version
    // (Windows 95 reports 3.95: 0x5F03); the high word is the DOS version.
    virtual std::uint32_t GetVersion() = 0;
    // The data-segment unlock that a library with a local heap does at start-up.
    virtual void UnlockData() = 0;

    // --- Modules.

    // LoadLibrary: loads a module by file name. Returns its handle (> 32) or an error code
    // (<= 32).
    virtual HMODULE LoadLibrary(const char* name) = 0;
    // GetProcAddress: an exported function of a loaded module by name, or 0.
    virtual FarProc GetProcAddress(HMODULE module, const char* name) = 0;
    // FreeLibrary: releases a handle from LoadLibrary.
    virtual void FreeLibrary(HMODULE module) = 0;
    // GetModuleHandle: the handle of a module that is already loaded ("USER"), or 0.
    virtual HMODULE GetModuleHandle(const char* name) = 0;
    // Calls the hardware-detection function "hw_detect" found by GetProcAddress with its six
    // 16-bit words (function, w1, w2, w3 and the far pointer as two words, here one pointer).
    // Function 4 returns the card identifier (0xFFFF: none); function 7 writes a NUL-terminated
    // description of at most 82 bytes into buffer.
    virtual std::uint16_t CallHwDetect(FarProc proc, std::uint16_t function, std::uint16_t w1,
                                       std::uint16_t w2, std::uint16_t w3, void* buffer) = 0;
    // Calls USER's "PostMessage" found by GetProcAddress: queues the message for the window
    // and returns at once; non-zero when it was queued.
    virtual std::int16_t CallPostMessage(FarProc proc, std::uint16_t window, std::uint16_t message,
                                         std::uint16_t word_param, std::uint32_t long_param) = 0;

    // --- Registry (KERNEL's 16-bit registry functions; values are REG_SZ texts).

    // RegOpenKey: opens root\subkey. Returns ERROR_SUCCESS and the key in *result, or an error
    // (ERROR_BADKEY when it does not exist). Every opened key must be closed.
    virtual std::int32_t RegOpenKey(HKEY root, const char* subkey, HKEY* result) = 0;
    // RegQueryValueEx: copies the value's data (a text including its NUL) into data, of
    // *size bytes on entry; on return *size holds the length of the data. ERROR_BADKEY when the
    // value is missing, ERROR_MORE_DATA when it does not fit (nothing copied then).
    virtual std::int32_t RegQueryValueEx(HKEY key, const char* name, std::uint32_t* reserved,
                                         std::uint32_t* type, std::uint8_t* data,
                                         std::uint32_t* size) = 0;
    // RegSetValueEx: stores size bytes of data as the value's data, of the given type.
    virtual std::int32_t RegSetValueEx(HKEY key, const char* name, std::uint32_t reserved,
                                       std::uint32_t type, const std::uint8_t* data,
                                       std::uint32_t size) = 0;
    // RegCloseKey: releases a key from RegOpenKey.
    virtual std::int32_t RegCloseKey(HKEY key) = 0;

  protected:
    ~SystemServices() = default;
};

// ----- The card bus ---------------------------------------------------------------------------

class CardBus {
  public:
    // --- Windows 95 virtual devices, reached through interrupt 2Fh.

    // INT 2Fh AX=1684h, BX=device: the device's protected-mode entry point (ES:DI as one
    // 32-bit value), or 0 when the device offers none.
    virtual std::uint32_t GetVxdEntryPoint(std::uint16_t device_id) = 0;
    // INT 2Fh AX=1683h: the current virtual machine's identifier (BX).
    virtual std::uint16_t GetCurrentVmId() = 0;
    // Calls a register-based entry point (the display device's). The display device with
    // EAX = VDD_GET_DISPLAY_CONFIG, EBX = VM id, ECX = 50 fills the 50-byte DISPLAYINFO at
    // ES:DI, whose first word holds 50. Registers come back as the device leaves them.
    virtual void CallVxd(std::uint32_t entry, VxdRegisters& registers) = 0;
    // Calls the Configuration Manager's entry point with AX = function and the 32-bit stack
    // arguments in this order. CM_GET_DEVICE_ID writes the device identifier of devnode as a
    // NUL-terminated text of at most length bytes into buffer; returns AX, 0 on success.
    virtual std::uint16_t CallConfigManager(std::uint32_t entry, std::uint16_t function,
                                            std::uint32_t devnode, void* buffer,
                                            std::uint32_t length, std::uint32_t flags) = 0;

    // --- Video BIOS: interrupt 10h with the registers given; they come back as the BIOS
    // leaves them (an unsupported function leaves AX unchanged).
    virtual void Int10(BiosRegisters& registers) = 0;

    // --- I/O ports of the card and of the PC timer.
    virtual std::uint8_t InByte(std::uint16_t port) = 0;
    virtual void OutByte(std::uint16_t port, std::uint8_t value) = 0;
    virtual std::uint16_t InWord(std::uint16_t port) = 0;
    // A 16-bit write: the low byte goes to port, the high byte to port + 1, as one access.
    virtual void OutWord(std::uint16_t port, std::uint16_t value) = 0;

    // --- The card's memory-mapped registers: one aligned 32-bit access at selector:offset.
    // An unknown selector (0 included) reaches no register: a read gives 0xFFFFFFFF, a write
    // is dropped.
    virtual std::uint32_t ReadMmio32(std::uint16_t selector, std::uint16_t offset) = 0;
    virtual void WriteMmio32(std::uint16_t selector, std::uint16_t offset, std::uint32_t value) = 0;

  protected:
    ~CardBus() = default;
};

// ----- Both in one object ---------------------------------------------------------------------

// A platform that gives the system services and the card bus itself.
class Platform : public SystemServices, public CardBus {
  public:
    virtual ~Platform() = default;
};

// What the library is attached to: the system services and the card bus. One object may give
// both (a Platform, the simulated PC); a wrapper of the system services (the fault-injecting
// one of the tests) comes beside the card bus it leaves alone. A null part reaches nothing.
struct PlatformLinks {
    SystemServices* system = nullptr;
    CardBus* bus = nullptr;

    constexpr PlatformLinks() = default;
    constexpr PlatformLinks(std::nullptr_t) {}
    constexpr PlatformLinks(SystemServices* system_services, CardBus* card_bus)
        : system(system_services), bus(card_bus) {}
    // One object that gives both parts.
    template <typename Host>
    requires std::is_convertible_v<Host*, SystemServices*> && std::is_convertible_v<Host*, CardBus*>
    constexpr PlatformLinks(Host* host) : system(host), bus(host) {}

    friend bool operator==(const PlatformLinks&, const PlatformLinks&) = default;
};

}  // namespace vidsyn
