/* EXAMPLE.EXE: a program that uses VSYNCTL.DLL as a display driver and a control applet do.
 * It loads the DLL, finds its two entries by ordinal, starts the library as a driver does,
 * sets 640 x 480 at 8 bits per pixel and reads back what the library chose.
 *
 * Build it in the kit's folder (include\ holds vidsyn.h) with MinGW-w64:
 *   x86_64-w64-mingw32-gcc -Iinclude source/example_client.c -o EXAMPLE.EXE    (64-bit)
 *   i686-w64-mingw32-gcc -Iinclude source/example_client.c -o EXAMPLE.EXE      (32-bit)
 * or with Visual C++: cl /Iinclude source\example_client.c
 *
 * Exit status: 0 the mode was set, 1 the library refused it, 2 the DLL could not be used. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "vidsyn.h"

static void PrintName(const char* label, const char* name, size_t room) {
    printf("%s%.*s\n", label, (int)strnlen(name, room), name);
}

int main(void) {
    HMODULE dll = LoadLibraryA("VSYNCTL.DLL");
    if (!dll) {
        printf("EXAMPLE: cannot load VSYNCTL.DLL (error %lu)\n", (unsigned long)GetLastError());
        return 2;
    }
    char path[MAX_PATH] = "";
    GetModuleFileNameA(dll, path, MAX_PATH);
    printf("loaded %s\n", path);
    VIDSYN_PROC vidsyn =
        (VIDSYN_PROC)(void (*)(void))GetProcAddress(dll, MAKEINTRESOURCEA(VIDSYN_ORDINAL));
    VSC_PROC vsc = (VSC_PROC)(void (*)(void))GetProcAddress(dll, MAKEINTRESOURCEA(VSC_ORDINAL));
    if (!vidsyn || !vsc) {
        printf("EXAMPLE: VSYNCTL.DLL has no entry @%d or @%d\n", VIDSYN_ORDINAL, VSC_ORDINAL);
        return 2;
    }

    /* The driver's start: the library's interface, the card, the driver's resources and the
     * video memory it keeps for itself. */
    LibraryInfo info = {0};
    vidsyn(VIDSYN_GET_INFO, 0, &info);
    DriverInfo driver = {0};
    driver.count = 13;
    vidsyn(VIDSYN_ENABLE, 0, &driver);
    printf("card 0x%04X %s, %lu KiB of video memory\n", driver.card_id,
           driver.identified ? "identified" : "NOT identified",
           (unsigned long)(driver.card_memory / 1024));
    DriverResources resources = {{0}, 0x00A7, {0}};
    vidsyn(VIDSYN_SET_RESOURCES, 0, &resources);
    MemoryReservation reservation = {0, 4, 0};
    vidsyn(VIDSYN_RESERVE_MEMORY, 0, &reservation);

    MonitorInfo monitor = {0};
    monitor.count = sizeof monitor;
    vsc(0, VSC_GET_MONITOR_INFO, 0, &monitor);
    PrintName("monitor: ", monitor.monitor_name, sizeof monitor.monitor_name);

    ModeRequest mode = {640, 480, 8, 0, 0, 0};
    const int16_t result = vidsyn(VIDSYN_SET_MODE, 0, &mode);
    printf("SetMode 640 x 480, 8 bits: result %d, mode %u x %u, %u bits, %u bytes a line\n", result,
           mode.width, mode.height, mode.bpp, mode.line_bytes);

    ModeInfo now = {0};
    now.count = sizeof now / 2;
    if (vsc(0, VSC_GET_MODE_INFO, 0, &now) == 0)
        printf("GetModeInfo: %u x %u, %u bits, %u kHz, %u Hz\n", now.width, now.height, now.bpp,
               now.h_khz, now.v_hz);
    FreeLibrary(dll);
    return result == 0 ? 0 : 1;
}
