// The probe on the real Windows: probe_win32.exe, run under Wine by the test.
#include <cstdio>

#include "win32/platform/card_config.h"
#include "win32/platform/win32_platform.h"
#include "win32/probe/platform_probe.h"

int main() {
    win32::Win32Platform platform{win32::LoadCardConfig()};
    probe::ProbePlatform(platform, stdout);
    return 0;
}
