// The Win32 platform against the promises of the platform interface, on the real system:
//   platform_contract FOLDER     (a DOS path of an empty folder it may write in)
// Prints one line per failed promise and exits with 1 when any failed, 0 otherwise.
#include <cstdio>
#include <cstring>
#include <string>

#include "win32/platform/win32_platform.h"

namespace {

// Runs a row of checks against one Win32Platform object and against the version conversion, and
// turns the number of broken promises into the exit status. The groups run one after another from
// main and share the platform and this counter. A failed check is printed and counted but does not
// stop the run, so one early failure can bring others after it. Within the file and registry
// groups the order matters, because later checks use the files, positions, handles and values that
// earlier ones left behind.
int failures = 0;

void Expect(bool holds, const char* promise) {
    if (holds) return;
    ++failures;
    std::printf("FAILED: %s\n", promise);
}

void FileContract(win32::Win32Platform& platform, const std::string& folder) {
    const std::string file = folder + "\\CONTRACT.TXT";
    const std::string other = folder + "\\OTHER.TXT";
    vidsyn::HFILE handle = platform.Lcreat(file.c_str(), 0);
    Expect(handle >= 5 && handle < 255, "_lcreat gives a handle numbered from 5, as DOS does");
    Expect(platform.Lwrite(handle, "0123456789", 10) == 10, "_lwrite writes the whole count");
    Expect(platform.Llseek(handle, 4, vidsyn::SEEK_FROM_START) == 4,
           "_llseek answers the position");
    Expect(platform.Lwrite(handle, "", 0) == 0, "_lwrite of 0 bytes answers 0");
    Expect(platform.Llseek(handle, 0, vidsyn::SEEK_FROM_END) == 10,
           "_lwrite of 0 bytes does not cut the file at the position");
    Expect(platform.Llseek(handle, -11, vidsyn::SEEK_FROM_CURRENT) == -1,
           "_llseek before the start fails with -1");
    Expect(platform.Lclose(handle) == 0, "_lclose of an open handle answers 0");
    Expect(platform.Lclose(handle) == vidsyn::HFILE_ERROR, "a closed handle does not close again");
    char buffer[16] = {};
    Expect(platform.Lread(handle, buffer, 4) == vidsyn::kLreadError,
           "_lread of a closed handle fails");

    handle = platform.Lopen(file.c_str(), vidsyn::OF_READ);
    Expect(platform.Lread(handle, buffer, sizeof buffer) == 10 &&
               std::memcmp(buffer, "0123456789", 10) == 0,
           "_lopen and _lread give the bytes written, fewer than asked at the end");
    Expect(platform.Lread(handle, buffer, sizeof buffer) == 0, "_lread at the end answers 0");
    platform.Lclose(handle);
    Expect(
        platform.Lopen((folder + "\\MISSING.TXT").c_str(), vidsyn::OF_READ) == vidsyn::HFILE_ERROR,
        "_lopen never creates a file");

    vidsyn::HFILE second = platform.Lcreat(other.c_str(), 0);
    platform.Lclose(second);
    Expect(platform.RenameFile(file.c_str(), other.c_str()) != 0,
           "a rename onto an existing file fails");
    Expect(platform.RemoveFile(other.c_str()) == 0, "an existing file is removed");
    Expect(platform.RenameFile(file.c_str(), other.c_str()) == 0, "a rename to a free name works");
    handle = platform.Lcreat(file.c_str(), 0);
    Expect(platform.Lwrite(handle, "replacement", 11) == 11 && platform.CommitFile(handle) == 0,
           "an open file commits");
    platform.Lclose(handle);
    Expect(platform.CommitFile(handle) == vidsyn::HFILE_ERROR, "a closed handle does not commit");
    Expect(platform.ReplaceFile(file.c_str(), other.c_str()) == 0,
           "a replacement onto an existing file works");
    handle = platform.Lopen(other.c_str(), vidsyn::OF_READ);
    Expect(platform.Lread(handle, buffer, sizeof buffer) == 11 &&
               std::memcmp(buffer, "replacement", 11) == 0,
           "the replaced file holds the new bytes");
    platform.Lclose(handle);
    Expect(platform.ReplaceFile(file.c_str(), other.c_str()) != 0,
           "a replacement from a missing file fails");
    Expect(platform.RemoveFile(file.c_str()) != 0, "a missing file is not removed");
    platform.RemoveFile(other.c_str());
}

void ModuleContract(win32::Win32Platform& platform) {
    // Handles and error codes share one return value: only a number above kModuleLoadLimit is a
    // module.
    const vidsyn::HMODULE user = platform.GetModuleHandle("USER");
    Expect(user > vidsyn::kModuleLoadLimit, "USER is there for a program that never loaded it");
    Expect(platform.GetProcAddress(user, "PostMessage") != 0, "USER exports \"PostMessage\"");
    Expect(platform.GetProcAddress(user, "NoSuchFunction") == 0, "an unknown export is not found");
    Expect(platform.LoadLibrary("NOSUCHMODULE.DLL") <= vidsyn::kModuleLoadLimit,
           "a missing module answers an error code of 32 or below");
    Expect(platform.GetModuleHandle("NOSUCHMODULE") == 0, "a module not loaded has no handle");
}

// One key handle serves the whole group: it is opened on Software, used for the value checks and
// closed last. Setting the value replaces what an earlier run stored under the same name.
void RegistryContract(win32::Win32Platform& platform) {
    vidsyn::HKEY key = 0;
    Expect(platform.RegOpenKey(vidsyn::HKEY_LOCAL_MACHINE, "Software\\NoSuchKeyAtAll", &key) ==
               vidsyn::ERROR_BADKEY,
           "a missing key answers ERROR_BADKEY");
    Expect(
        platform.RegOpenKey(vidsyn::HKEY_LOCAL_MACHINE, "Software", &key) == vidsyn::ERROR_SUCCESS,
        "an existing key opens");
    const char text[] = "contract value";
    // The size counts the ending zero: 14 characters and the terminator make 15 bytes, the length
    // the later query must report.
    Expect(platform.RegSetValueEx(key, "VidsynContract", 0, vidsyn::REG_SZ,
                                  reinterpret_cast<const std::uint8_t*>(text),
                                  sizeof text) == vidsyn::ERROR_SUCCESS,
           "a text value is stored");
    // The filler differs from the value's first letter, 'c', so a partial copy into these 4 bytes
    // would show.
    std::uint8_t small[4] = {'x', 'x', 'x', 'x'};
    std::uint32_t size = sizeof small, type = 0;
    Expect(platform.RegQueryValueEx(key, "VidsynContract", nullptr, &type, small, &size) ==
                   vidsyn::ERROR_MORE_DATA &&
               small[0] == 'x',
           "a value too large for the buffer answers ERROR_MORE_DATA and copies nothing");
    std::uint8_t room[64] = {};
    // The size is input and output: it goes in as the room and comes back as a length, so it is
    // set again before each query.
    size = sizeof room;
    Expect(platform.RegQueryValueEx(key, "VidsynContract", nullptr, &type, room, &size) ==
                   vidsyn::ERROR_SUCCESS &&
               size == sizeof text && std::strcmp(reinterpret_cast<char*>(room), text) == 0 &&
               type == vidsyn::REG_SZ,
           "a value that fits comes back with its length and type");
    size = sizeof room;
    Expect(platform.RegQueryValueEx(key, "NoSuchValue", nullptr, &type, room, &size) ==
               vidsyn::ERROR_BADKEY,
           "a missing value answers ERROR_BADKEY");
    Expect(platform.RegCloseKey(key) == vidsyn::ERROR_SUCCESS, "an open key closes");
    Expect(platform.RegCloseKey(key) != vidsyn::ERROR_SUCCESS, "a closed key does not close again");
}

// In the system's number the low byte is the major version and the next byte the minor: 0xC0000A04
// is 4.10. The expected 0x07005F03 reads as Windows 3.95 (0x5F is 95) on DOS 7.0 in the high word,
// while 0x80000A03, Windows 3.10, becomes 3.10 on DOS 6.22 (0x16 is 22).
void VersionContract() {
    struct Case {
        std::uint32_t system;
        std::uint32_t sixteen_bit;
    };
    // Windows 95, 98, XP, 10 as 32-bit programs see them, and Windows 3.1.
    const Case cases[] = {{0xC3B60004u, 0x07005F03u},
                          {0xC0000A04u, 0x07005F03u},
                          {0x0A280105u, 0x07005F03u},
                          {0x4A61000Au, 0x07005F03u},
                          {0x80000A03u, 0x06160A03u}};
    for (const Case& c : cases)
        Expect(win32::SixteenBitVersion(c.system) == c.sixteen_bit,
               ("GetVersion " + std::to_string(c.system) + " as a 16-bit program sees it").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: platform_contract FOLDER\n");
        return 2;
    }
    win32::Win32Platform platform{simpc::MachineConfig{}};
    FileContract(platform, argv[1]);
    ModuleContract(platform);
    RegistryContract(platform);
    VersionContract();
    std::printf("%d failed\n", failures);
    return failures ? 1 : 0;
}
