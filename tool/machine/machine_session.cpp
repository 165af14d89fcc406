// Opening and closing a library session on a simulated PC.
#include "tool/machine/machine_session.h"

#include <nlohmann/json.hpp>
#include <ostream>
#include <random>
#include <system_error>

#include "vidsyn/service/library.h"

namespace vidsyn_tool {

namespace fs = std::filesystem;

namespace {}  // namespace

// Gives a command a simulated PC with the global library started on it, and takes both down when
// the session object dies. Open settles the folder, loads the PC from it and only then hands the
// PC to the library. The library keeps a plain pointer to a PC that the session owns, so the
// destructor has to break that link before the PC is freed.
fs::path ExampleMachineFolder() {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path installed = program.parent_path() / VIDSYN_INSTALLED_EXAMPLE_MACHINE;
        if (fs::is_directory(installed, ec)) return installed.lexically_normal();
    }
    return VIDSYN_EXAMPLE_MACHINE;
}

namespace {

// A fresh copy of the bundled example machine in the temporary directory.
fs::path CopyExampleMachine(std::ostream& errors) {
    std::random_device random;
    std::error_code ec;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path folder =
            fs::temp_directory_path(ec) / ("vidsyn-example-" + std::to_string(random()));
        // False on an error and also when the name already exists, so an existing folder is never
        // taken over; the next attempt draws another number.
        if (!fs::create_directory(folder, ec)) continue;
        fs::copy(ExampleMachineFolder(), folder, fs::copy_options::recursive, ec);
        if (!ec) return folder;
        errors << "vidsyn: cannot copy the example machine: " << ec.message() << "\n";
        fs::remove_all(folder, ec);
        return {};
    }
    errors << "vidsyn: cannot make a temporary folder for the example machine\n";
    return {};
}

}  // namespace

std::unique_ptr<MachineSession> MachineSession::Open(const ToolOptions& options,
                                                     std::ostream& errors) {
    return OpenFolder(options, /*copy_example=*/true, errors);
}

std::unique_ptr<MachineSession> MachineSession::OpenForReading(const ToolOptions& options,
                                                               std::ostream& errors) {
    return OpenFolder(options, /*copy_example=*/false, errors);
}

std::unique_ptr<MachineSession> MachineSession::OpenFolder(const ToolOptions& options,
                                                           bool copy_example,
                                                           std::ostream& errors) {
    std::unique_ptr<MachineSession> session(new MachineSession);
    if (options.machine_dir.empty() && !copy_example) {
        session->folder_ = ExampleMachineFolder();
    } else if (options.machine_dir.empty()) {
        session->folder_ = CopyExampleMachine(errors);
        if (session->folder_.empty()) return nullptr;
        session->temporary_ = true;
    } else {
        session->folder_ = options.machine_dir;
    }
    // What is wrong with the folder, as one text (one JSON object under --json).
    auto fail = [&options, &errors](const std::string& text) {
        if (options.json)
            errors << nlohmann::ordered_json{{"error", text}}.dump() << "\n";
        else
            errors << text << "\n";
    };
    std::error_code ec;
    if (!options.machine_dir.empty() && fs::exists(session->folder_, ec) &&
        !fs::is_directory(session->folder_, ec)) {
        fail(options.machine_dir +
             ": is a file, not a machine folder (--machine takes the folder that holds "
             "machine.ini and the drives C/, D/, ...)");
        return nullptr;
    }
    simpc::LoadErrors load_errors;
    session->pc_ = simpc::SimulatedPc::Load(session->folder_, load_errors);
    if (!session->pc_) {
        std::string text;
        for (const auto& error : load_errors) text += (text.empty() ? "" : "\n") + error.Text();
        fail(text);
        return nullptr;
    }
    vidsyn::service::LoadGlobalLibrary(session->pc_.get(), session->pc_.get());
    return session;
}

MachineSession::~MachineSession() {
    // Cleared only while it still points to this PC, so a platform set by someone else stays.
    if (pc_ && vidsyn::service::GlobalLibrary().platform == pc_.get())
        vidsyn::service::GlobalLibrary().platform = nullptr;
    if (temporary_) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
}

vidsyn::LibraryState& MachineSession::lib() {
    return vidsyn::service::GlobalLibrary();
}

}  // namespace vidsyn_tool
