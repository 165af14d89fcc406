// The configuration of the simulated card under a real Windows: MACHINE.INI in the Windows
// directory, a machine folder's machine.ini with its own keys. Its [card], [bios], [display]
// and [devnodes] sections describe the hardware; [windows] and [user] are ignored, since the
// real system answers what they describe (its version and directory, USER's functions), and
// so is [card] detect: tavkhw.dll is there or not.
#pragma once

#include "simpc/machine_config.h"

namespace win32 {

constexpr const char kCardConfigFile[] = "MACHINE.INI";

// Reads the file through the system's profile functions. A missing file, or a line whose
// value machine.ini would refuse, leaves the defaults.
simpc::MachineConfig LoadCardConfig();

}  // namespace win32
