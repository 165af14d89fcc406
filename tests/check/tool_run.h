// Running the vidsyn tool as a user does, with a text on its standard input, and a copy of
// the bundled example machine on which every mode of the example monitor is in the table.
#pragma once

#include <string>

#include "tests/support/machine_folder.h"

namespace vidsyn_test {

struct ToolRun {
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs "vidsyn arguments" with input on standard input; shell_prefix runs before it in the
// same shell ("ulimit -f 8; ").
ToolRun RunVidsyn(const std::string& arguments, const std::string& input = "",
                  const std::string& shell_prefix = "");

// The profile files' folder inside a machine folder.
constexpr const char* kTimingFolder = "C/WINDOWS/TAVK/TIMING/";

// A copy of the bundled example machine (or of another machine folder of the examples).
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
