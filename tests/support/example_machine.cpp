// Copies of the example machines.
#include "tests/support/example_machine.h"

namespace vidsyn_test {

// Copies an example folder into a temporary one and, when installed_by_file is set, overwrites the
// copy's machine.ini, SYSTEM.INI and INSTALL.INI.
ExampleMachine::ExampleMachine(bool installed_by_file, const char* example)
    : MachineFolder(std::string(VIDSYN_SOURCE_DIR "/examples/") + example) {
    if (!installed_by_file) return;
    Write("machine.ini", "[windows]\nversion=3.1\n");
    Write("C/WINDOWS/SYSTEM.INI",
          "[boot]\r\nshell=progman.exe\r\n\r\n[XBOOT.DESCRIPTION]\r\n"
          "install_ini=C:\\WINDOWS\\TAVK\\TIMING\\INSTALL.INI\r\ntavkpath=C:\\WINDOWS\\TAVK\r\n");
    // Lands in C/WINDOWS/TAVK/TIMING, the place that install_ini above points to.
    WriteProfile("INSTALL.INI",
                 "[card1]\r\ncard_file=card021A.ini\r\nmonitor=Example 17 inch monitor\r\n");
}

}  // namespace vidsyn_test
