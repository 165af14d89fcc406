// SETUP.EXE: puts the kit's example machine in place on this Windows system, or takes it away
// again, and says what it did.
//   SETUP.EXE            the files of the kit's WINDOWS folder into the Windows directory, and
//                        the values of REGISTRY.REG into the registry
//   SETUP.EXE /remove    the same files (where they are still the kit's) and values removed,
//                        with ADJUST.INI, which the library writes, and the folders and keys
//                        that are left empty
// A file that is there already and differs from the kit's is never replaced or removed. Keys
// below HKEY_LOCAL_MACHINE\HARDWARE are created volatile (the system keeps that branch in
// memory only), and a lasting copy of them goes where VSYNCTL.DLL looks for a key it does not
// find (lasting_keys.h), as does every key the system will not create where REGISTRY.REG
// names it (the NT family has no ENUM directly under HKEY_LOCAL_MACHINE).
// Exit status: 0 everything done, 1 something could not be done (each is said), 2 a bad
// command line or a kit without its files.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "win32/kit/reg_file.h"
#include "win32/platform/lasting_keys.h"

namespace {

bool failed = false;

void Say(const char* what, const std::string& text) {
    std::printf("  %-9s%s\n", what, text.c_str());
}

void Fail(const std::string& text) {
    std::printf("  FAILED   %s\n", text.c_str());
    failed = true;
}

std::string ErrorText(DWORD error) {
    char text[256] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, text, sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return "error " + std::to_string(error) + (message.empty() ? "" : ", " + message);
}

// The whole file, at most 16 MiB (the kit's files are a few KiB).
bool ReadWhole(const std::string& path, std::string& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    bool read = GetFileSizeEx(file, &size) && size.QuadPart <= (16 << 20);
    if (read) {
        bytes.assign(static_cast<std::size_t>(size.QuadPart), '\0');
        DWORD got = 0;
        read = bytes.empty() ||
               (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) &&
                got == bytes.size());
    }
    CloseHandle(file);
    return read;
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The kit's folder: where SETUP.EXE is.
std::string KitFolder() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length < MAX_PATH ? length : 0);
    const std::size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? "." : folder.substr(0, slash);
}

std::string WindowsFolder() {
    char path[MAX_PATH];
    const UINT length = GetWindowsDirectoryA(path, MAX_PATH);
    return length && length < MAX_PATH ? std::string(path, length) : std::string();
}

// Every file below folder, as paths relative to it, folders before what they hold.
void ListFiles(const std::string& folder, const std::string& relative,
               std::vector<std::string>& files, std::vector<std::string>& folders, int depth = 0) {
    if (depth > 8) return;
    WIN32_FIND_DATAA entry;
    const std::string base = folder + (relative.empty() ? "" : "\\" + relative);
    HANDLE search = FindFirstFileA((base + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    std::vector<std::string> below;
    do {
        const std::string name = entry.cFileName;
        if (name == "." || name == "..") continue;
        const std::string path = relative.empty() ? name : relative + "\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            below.push_back(path);
        } else {
            files.push_back(path);
        }
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    for (const std::string& path : below) {
        folders.push_back(path);
        ListFiles(folder, path, files, folders, depth + 1);
    }
}

// ----- Files -------------------------------------------------------------------------------

void PlaceFiles(const std::string& kit, const std::string& windows,
                const std::vector<std::string>& files, const std::vector<std::string>& folders) {
    std::printf("The example machine's files, into %s:\n", windows.c_str());
    for (const std::string& folder : folders) {
        const std::string target = windows + "\\" + folder;
        if (!Exists(target) && !CreateDirectoryA(target.c_str(), nullptr))
            Fail("cannot create the folder " + target + " (" + ErrorText(GetLastError()) + ")");
    }
    for (const std::string& file : files) {
        const std::string source = kit + "\\" + file, target = windows + "\\" + file;
        std::string ours, theirs;
        if (!ReadWhole(source, ours)) {
            Fail("cannot read " + source);
        } else if (Exists(target)) {
            if (ReadWhole(target, theirs) && theirs == ours) {
                Say("in place", target);
            } else {
                Say("kept", target +
                                " (it differs from the kit's: delete it and run "
                                "SETUP.EXE again to have the kit's)");
            }
        } else if (CopyFileA(source.c_str(), target.c_str(), TRUE)) {
            Say("copied", target);
        } else {
            Fail("cannot copy " + file + " to " + target + " (" + ErrorText(GetLastError()) + ")");
        }
    }
}

void RemoveFiles(const std::string& kit, const std::string& windows,
                 const std::vector<std::string>& files, const std::vector<std::string>& folders,
                 const std::vector<std::string>& library_files) {
    std::printf("The example machine's files, from %s:\n", windows.c_str());
    for (const std::string& file : files) {
        const std::string target = windows + "\\" + file;
        std::string ours, theirs;
        if (!Exists(target)) continue;
        if (!ReadWhole(kit + "\\" + file, ours) || !ReadWhole(target, theirs) || ours != theirs) {
            Say("kept", target + " (it differs from the kit's)");
        } else if (DeleteFileA(target.c_str())) {
            Say("removed", target);
        } else {
            Fail("cannot remove " + target + " (" + ErrorText(GetLastError()) + ")");
        }
    }
    for (const std::string& file : library_files) {
        const std::string target = windows + "\\" + file;
        if (!Exists(target)) continue;
        if (DeleteFileA(target.c_str())) {
            Say("removed", target + " (written by the library)");
        } else {
            Fail("cannot remove " + target + " (" + ErrorText(GetLastError()) + ")");
        }
    }
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        const std::string target = windows + "\\" + *folder;
        if (!Exists(target)) continue;
        if (RemoveDirectoryA(target.c_str())) {
            Say("removed", target);
        } else {
            Say("kept", target + " (it holds other files)");
        }
    }
}

// ----- Registry ----------------------------------------------------------------------------

bool IsBelowHardware(const std::string& key) {
    return key.size() > 9 && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, key.c_str(), 9,
                                            "HARDWARE\\", 9) == CSTR_EQUAL;
}

std::string Lasting(const std::string& key) {
    return std::string(win32::kLastingKeys) + "\\" + key;
}

// The places a key of REGISTRY.REG is written to, each with what the output says of it.
struct Place {
    std::string key;
    DWORD options;
    const char* note;
};

LONG CreateKey(const std::string& key, DWORD options, HKEY& handle) {
    return RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, options,
                           KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &handle, nullptr);
}

void SetValues(const kit::RegFile& file) {
    std::printf("The registry values VSYNCTL.DLL reads, below HKEY_LOCAL_MACHINE:\n");
    for (const std::string& key : file.keys) {
        std::string names;
        for (const kit::RegValue& value : file.values)
            if (value.key == key)
                names +=
                    (names.empty() ? "" : ", ") + (value.name.empty() ? "(default)" : value.name);
        std::vector<Place> places;
        if (IsBelowHardware(key)) {
            places.push_back({key, REG_OPTION_VOLATILE, " (volatile: gone at the next start)"});
            places.push_back({Lasting(key), REG_OPTION_NON_VOLATILE, " (its lasting copy)"});
        } else {
            HKEY probe = nullptr;
            const LONG status = CreateKey(key, REG_OPTION_NON_VOLATILE, probe);
            if (status == ERROR_SUCCESS) {
                RegCloseKey(probe);
                places.push_back({key, REG_OPTION_NON_VOLATILE, ""});
            } else {
                places.push_back({Lasting(key), REG_OPTION_NON_VOLATILE,
                                  " (the system refuses the key where Windows 95 has it)"});
            }
        }
        bool all_made = true;
        for (const Place& place : places) {
            HKEY handle = nullptr;
            LONG status = CreateKey(place.key, place.options, handle);
            if (status != ERROR_SUCCESS) {
                Fail(place.key + ": cannot create the key (" + ErrorText(status) + ")");
                all_made = false;
                continue;
            }
            for (const kit::RegValue& value : file.values) {
                if (value.key != key) continue;
                status =
                    RegSetValueExA(handle, value.name.empty() ? nullptr : value.name.c_str(), 0,
                                   REG_SZ, reinterpret_cast<const BYTE*>(value.text.c_str()),
                                   static_cast<DWORD>(value.text.size() + 1));
                if (status != ERROR_SUCCESS) {
                    Fail(place.key + ": cannot set " + value.name + " (" + ErrorText(status) + ")");
                    all_made = false;
                }
            }
            RegCloseKey(handle);
            if (all_made) Say("set", place.key + place.note + (names.empty() ? "" : ": " + names));
        }
    }
}

bool KeyIsEmpty(const std::string& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    DWORD subkeys = 0, values = 0;
    const LONG status = RegQueryInfoKeyA(handle, nullptr, nullptr, nullptr, &subkeys, nullptr,
                                         nullptr, &values, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(handle);
    return status == ERROR_SUCCESS && subkeys == 0 && values == 0;
}

// The keys HKEY_LOCAL_MACHINE holds on every system: never removed, even when empty.
bool IsSystemRoot(const std::string& key) {
    for (const char* root : {"HARDWARE", "SAM", "SECURITY", "SOFTWARE", "SYSTEM"})
        if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, key.c_str(), -1, root, -1) ==
            CSTR_EQUAL)
            return true;
    return false;
}

// The key, and each key above it in turn, removed while it holds nothing.
void RemoveEmpty(std::string key) {
    while (!key.empty() && !IsSystemRoot(key) && KeyIsEmpty(key)) {
        if (RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str()) != ERROR_SUCCESS) return;
        Say("removed", key);
        const std::size_t slash = key.find_last_of('\\');
        key = slash == std::string::npos ? "" : key.substr(0, slash);
    }
}

void RemoveValues(const kit::RegFile& file) {
    std::printf("The registry values of REGISTRY.REG, below HKEY_LOCAL_MACHINE:\n");
    for (auto key = file.keys.rbegin(); key != file.keys.rend(); ++key) {
        for (const std::string& place : {*key, Lasting(*key)}) {
            HKEY handle = nullptr;
            if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, place.c_str(), 0, KEY_SET_VALUE, &handle) !=
                ERROR_SUCCESS)
                continue;
            for (const kit::RegValue& value : file.values) {
                if (value.key != *key) continue;
                const LONG status =
                    RegDeleteValueA(handle, value.name.empty() ? nullptr : value.name.c_str());
                if (status == ERROR_SUCCESS) {
                    Say("removed", place + ": " + (value.name.empty() ? "(default)" : value.name));
                } else if (status != ERROR_FILE_NOT_FOUND) {
                    Fail(place + ": cannot remove " + value.name + " (" + ErrorText(status) + ")");
                }
            }
            RegCloseKey(handle);
            RemoveEmpty(place);
        }
    }
}

// A program started from Explorer has a console of its own, which closes with it: the output
// stays until Enter is pressed.
void WaitIfOwnConsole() {
    DWORD processes[2];
    if (GetConsoleProcessList(processes, 2) == 1) {
        std::printf("\nPress Enter to close this window.\n");
        std::getchar();
    }
}

int Run(int argc, char** argv) {
    const bool remove = argc == 2 && (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, argv[1], -1,
                                                     "/remove", -1) == CSTR_EQUAL);
    if (argc > 2 || (argc == 2 && !remove)) {
        std::printf("usage: SETUP.EXE [/remove]\n");
        return 2;
    }
    const std::string kit = KitFolder(), windows = WindowsFolder();
    std::string registry_text;
    if (windows.empty() || !ReadWhole(kit + "\\REGISTRY.REG", registry_text) ||
        !Exists(kit + "\\WINDOWS")) {
        std::printf("SETUP: %s must hold REGISTRY.REG and the WINDOWS folder of the kit\n",
                    kit.c_str());
        return 2;
    }
    const kit::RegFile registry = kit::ReadRegFile(registry_text);
    if (!registry.errors.empty()) {
        for (const std::string& error : registry.errors)
            std::printf("SETUP: REGISTRY.REG, %s\n", error.c_str());
        std::printf("SETUP: nothing done\n");
        return 2;
    }
    // The kit's WINDOWS folder stands for the Windows directory itself.
    const std::string kit_windows = kit + "\\WINDOWS";
    std::vector<std::string> files, folders;
    ListFiles(kit_windows, "", files, folders);
    if (remove) {
        RemoveFiles(kit_windows, windows, files, folders,
                    {"TAVK\\TIMING\\ADJUST.INI", "TAVK\\TIMING\\ADJUST.TMP"});
        RemoveValues(registry);
        std::printf(failed ? "SETUP: not everything could be removed (see FAILED above)\n"
                           : "SETUP: the example machine is removed\n");
    } else {
        PlaceFiles(kit_windows, windows, files, folders);
        SetValues(registry);
        std::printf(failed ? "SETUP: not everything could be set up (see FAILED above)\n"
                           : "SETUP: done. EXAMPLE.EXE sets a mode; SETUP.EXE /remove takes all "
                             "of this away again\n");
    }
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int status = Run(argc, argv);
    std::fflush(stdout);
    WaitIfOwnConsole();
    return status;
}
