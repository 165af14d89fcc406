// One fixed series of platform operations whose every answer is printed, run on the simulated
// PC (probe_simulated_pc) and on the real Windows (probe_win32.exe under Wine): any line that
// differs is a place where our simulated Windows does not do what Windows does.
//
// The series works in the Windows directory (PROBE.INI and PROBE*.TXT, written through the
// platform itself) and on the registry key ENUM\MONITOR\EXAMPLE17\0001 of the example machine.
#pragma once

#include <cstdio>

#include "vidsyn/platform/platform.h"

namespace probe {

void ProbePlatform(vidsyn::SystemServices& platform, std::FILE* out);

}  // namespace probe
