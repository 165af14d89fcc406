// Running the built installer program and other programs from the installer's tests, through
// the tests' one runner (tests/support/tool_run.h).
#pragma once

#include <string>

#include "tests/support/tool_run.h"

namespace installer_test {

using vidsyn_test::ProgramPath;
using vidsyn_test::ShellQuote;

// Runs a shell command; returns its exit status and puts its standard output and error
// (merged) in *output.
int RunCommand(const std::string& command, std::string* output);

}  // namespace installer_test
