// Temporary machine folders for tests.
#include "tests/support/machine_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

namespace vidsyn_test {
namespace fs = std::filesystem;

namespace {

// Gives a test its own directory on the host and loads a simulated PC from it. The constructors
// make the directory and fill it, Write and Read work on paths below it, and the destructor
// deletes it. Load reports errors to the test framework, while LoadErrorsText returns them for the
// test to compare.
fs::path MakeUniqueFolder() {
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    for (;;) {
        fs::path candidate = base / ("vidsyn-machine-" + std::to_string(random()));
        // False means that the name is already taken, so another number is tried; other errors
        // throw.
        if (fs::create_directory(candidate)) return candidate;
    }
}

}  // namespace

MachineFolder::MachineFolder() : root_(MakeUniqueFolder()) {
    MakeFolder("C/WINDOWS");
    Write("machine.ini", "");
}

MachineFolder::MachineFolder(const fs::path& copy_of) : root_(MakeUniqueFolder()) {
    fs::copy(copy_of, root_, fs::copy_options::recursive);
}

MachineFolder::~MachineFolder() {
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(root_, ec);
}

void MachineFolder::Write(const std::string& relative_path, const std::string& content) const {
    const fs::path file = root_ / relative_path;
    fs::create_directories(file.parent_path());
    // Binary mode keeps line ends as the test wrote them, \r\n included.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string MachineFolder::Read(const std::string& relative_path) const {
    std::ifstream in(root_ / relative_path, std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool MachineFolder::Exists(const std::string& relative_path) const {
    return fs::exists(root_ / relative_path);
}

void MachineFolder::MakeFolder(const std::string& relative_path) const {
    fs::create_directories(root_ / relative_path);
}

std::unique_ptr<simpc::SimulatedPc> MachineFolder::Load() const {
    simpc::LoadErrors errors;
    auto pc = simpc::SimulatedPc::Load(root_, errors);
    // Marks the test as failed without ending it, so the caller goes on with the pointer returned.
    for (const auto& error : errors) ADD_FAILURE() << error.Text();
    return pc;
}

std::string MachineFolder::LoadErrorsText() const {
    simpc::LoadErrors errors;
    simpc::SimulatedPc::Load(root_, errors);
    std::string text;
    const std::string prefix = root_.string() + "/";
    for (const auto& error : errors) {
        std::string line = error.Text();
        // Removes the random directory name, which would differ from run to run.
        if (line.starts_with(prefix)) line.erase(0, prefix.size());
        text += line + "\n";
    }
    return text;
}

}  // namespace vidsyn_test
