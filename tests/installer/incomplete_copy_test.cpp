// An incomplete copy is never reported as success: the partial temporary target is removed,
// the destination message shown, and no WININIT.INI entry written.
#include <gtest/gtest.h>

#include "tests/installer/installer_fixture.h"

namespace installer_test {
namespace {

using installer::HFILE;
using installer::UINT;

enum class Fault { kShortWrite, kFailedWrite, kFailedRead, kFailedClose, kNoHeap };

void PrintTo(Fault fault, std::ostream* out) {
    const char* const names[] = {"short write", "failed write", "failed read",
                                 "failed close of the target", "no room for the buffer"};
    *out << names[static_cast<int>(fault)];
}

// The machine-folder system with one fault on the second block of the copy (or on closing
// the target, or on taking the copy buffer).
class FaultySystem : public installer::MachineSystem {
  public:
    FaultySystem(const vidsyn_test::MachineFolder& machine, installer::InstallerUi& ui, Fault fault)
        : MachineSystem(machine.path(), "C:\\WINDOWS", "A:\\INSTALL.EXE", ui), fault_(fault) {}

    HFILE Lcreat(const char* path, int attributes) override {
        target_ = MachineSystem::Lcreat(path, attributes);
        return target_;
    }
    UINT Lread(HFILE file, void* buffer, UINT count) override {
        if (fault_ == Fault::kFailedRead && ++reads_ == 2) return installer::kFileIoError;
        return MachineSystem::Lread(file, buffer, count);
    }
    UINT Lwrite(HFILE file, const void* buffer, UINT count) override {
        if (++writes_ == 2) {
            if (fault_ == Fault::kShortWrite) return MachineSystem::Lwrite(file, buffer, count - 1);
            if (fault_ == Fault::kFailedWrite) return installer::kFileIoError;
        }
        return MachineSystem::Lwrite(file, buffer, count);
    }
    HFILE Lclose(HFILE file) override {
        HFILE result = MachineSystem::Lclose(file);
        return fault_ == Fault::kFailedClose && file == target_ ? installer::HFILE_ERROR : result;
    }
    void* LocalAlloc(UINT flags, UINT bytes) override {
        return fault_ == Fault::kNoHeap ? nullptr : MachineSystem::LocalAlloc(flags, bytes);
    }

  private:
    Fault fault_;
    HFILE target_ = installer::HFILE_ERROR;
    int reads_ = 0;
    int writes_ = 0;
};

class IncompleteCopyTest : public InstallerTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(IncompleteCopyTest, RemovesThePartialCopyAndWritesNoEntry) {
    machine.Write("A/VSYNCTL.DLL", Pattern(4096));
    FaultySystem system(machine, ui, GetParam());
    EXPECT_EQ(RunOn(system), 1);

    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Installation aborted");
    EXPECT_EQ(ui.messages[0].icon, installer::MessageIcon::kStop);
    EXPECT_EQ(ui.messages[0].text, "Could not write destination file.");
    EXPECT_FALSE(machine.Exists(kTemporaryTarget));
    EXPECT_FALSE(machine.Exists(kWininit));
    EXPECT_EQ(machine.Read(kOldLibrary), kOldLibraryContent);
    EXPECT_EQ(system.drives().open_handle_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, IncompleteCopyTest,
                         ::testing::Values(Fault::kShortWrite, Fault::kFailedWrite,
                                           Fault::kFailedRead, Fault::kFailedClose,
                                           Fault::kNoHeap));

}  // namespace
}  // namespace installer_test
