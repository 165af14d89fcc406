// Making a machine folder from the bundled example machine.
#include "tool/machine/machine_new.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>

#include "tool/machine/machine_session.h"
#include "tool/base/tool_context.h"

namespace vidsyn_tool {

namespace fs = std::filesystem;

namespace {

// Gives the owner write permission on everything under dir.
void MakeWritable(const fs::path& dir, std::error_code& ec) {
    fs::permissions(dir, fs::perms::owner_write, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
}

}  // namespace

int MakeMachineFolder(const fs::path& example, const fs::path& dir, bool json, std::ostream& out,
                      std::ostream& err) {
    std::error_code ec;
    if (fs::symlink_status(dir, ec).type() != fs::file_type::not_found) {
        err << "vidsyn: " << dir.string()
            << ": already exists; machine new makes a new folder (remove it or name another)\n";
        return kExitNotFound;
    }
    ec.clear();
    fs::copy(example, dir, fs::copy_options::recursive, ec);
    if (!ec) MakeWritable(dir, ec);
    if (ec) {
        err << "vidsyn: cannot copy " << example.string() << " to " << dir.string() << ": "
            << ec.message() << "\n";
        std::error_code ignored;
        fs::remove_all(dir, ignored);
        return kExitNotFound;
    }
    if (json)
        out << nlohmann::json{{"folder", dir.string()}, {"from", example.string()}}.dump() << "\n";
    else
        out << "machine folder " << dir.string() << " made from " << example.string()
            << "\nrun the library on it with: vidsyn --machine " << dir.string() << " COMMAND\n";
    return kExitOk;
}

void DefineMachineNewCommand(CLI::App& command, ToolOptions& options, int* exit_code) {
    auto dir = std::make_shared<std::string>();
    command.add_option("DIR", *dir, "the new machine folder (must not exist)")->required();
    command.callback([&options, dir, exit_code] {
        *exit_code =
            MakeMachineFolder(ExampleMachineFolder(), *dir, options.json, std::cout, std::cerr);
    });
}

}  // namespace vidsyn_tool
