// Running programs from the installer's tests.
#include "tests/installer/program_helpers.h"

namespace installer_test {

int RunCommand(const std::string& command, std::string* output) {
    const vidsyn_test::ToolRun run =
        vidsyn_test::RunShell(command, vidsyn_test::ErrorOutput::kMerged);
    *output = run.out;
    return run.status;
}

}  // namespace installer_test
