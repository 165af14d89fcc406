// A copy of the bundled example machine (or of another machine folder of the examples), for
// the tests that run the tool on it.
#pragma once

#include <string>

#include "tests/support/machine_folder.h"

namespace vidsyn_test {

// installed_by_file: installed the Windows 3.1 way instead, SYSTEM.INI naming the
// installation directory and INSTALL.INI the card file and the example 17 inch monitor.
class ExampleMachine : public MachineFolder {
  public:
    explicit ExampleMachine(bool installed_by_file = false, const char* example = "machine");
    std::string Option() const { return "--machine '" + path().string() + "' "; }
    std::string ReadProfile(const std::string& file) const { return Read(kTimingFolder + file); }
    void WriteProfile(const std::string& file, const std::string& text) const {
        Write(kTimingFolder + file, text);
    }
};

}  // namespace vidsyn_test
