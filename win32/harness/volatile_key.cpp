// Sets a text value under HKEY_LOCAL_MACHINE, creating the key, and every missing key above
// it, as a volatile key: Wine keeps HKEY_LOCAL_MACHINE\HARDWARE in memory only and refuses
// lasting keys below it, which its regedit would create.
//   volatile_key "HARDWARE\tavk" NAME VALUE
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: volatile_key KEY NAME VALUE\n");
        return 2;
    }
    HKEY key = nullptr;
    const LONG created =
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, argv[1], 0, nullptr, REG_OPTION_VOLATILE, KEY_SET_VALUE,
                        nullptr, &key, nullptr);
    if (created != ERROR_SUCCESS) {
        std::fprintf(stderr, "volatile_key: cannot create %s (error %ld)\n", argv[1], created);
        return 1;
    }
    const LONG set = RegSetValueExA(key, argv[2], 0, REG_SZ, reinterpret_cast<const BYTE*>(argv[3]),
                                    static_cast<DWORD>(std::strlen(argv[3]) + 1));
    RegCloseKey(key);
    if (set != ERROR_SUCCESS) {
        std::fprintf(stderr, "volatile_key: cannot set %s (error %ld)\n", argv[2], set);
        return 1;
    }
    return 0;
}
