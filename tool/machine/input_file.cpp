// The cause of a file that cannot be read, in words.
#include "tool/machine/input_file.h"

#include <filesystem>
#include <system_error>

#include "simpc/machine_config.h"
#include "tool/machine/machine_session.h"

namespace vidsyn_tool {

namespace fs = std::filesystem;

namespace {

// Where the sample files lie: beside an installation's documentation, or the checkout's own
// examples folder, which holds the example machine.
fs::path SampleFilesFolder() {
    const fs::path machine = ExampleMachineFolder();
    std::error_code ec;
    const fs::path installed = machine.parent_path().parent_path() / "doc" / "vidsyn" / "examples";
    if (fs::is_directory(installed, ec)) return installed.lexically_normal();
    return machine.parent_path();
}

}  // namespace

std::string CannotRead(const std::string& file) {
    std::string why = simpc::WhyUnreadable(file);
    if (why.empty()) why = "a read failed";
    const fs::path path(file);
    if (why == "no such file" && path.is_relative()) {
        std::error_code ec;
        why += " in " + fs::current_path(ec).string();
        if (file.rfind("examples/", 0) == 0)
            why += "; the sample files are in " + SampleFilesFolder().string() + "/";
    }
    return "cannot read " + file + ": " + why;
}

}  // namespace vidsyn_tool
