// An incomplete copy is never reported as success: the partial copy is removed, the
// destination message shown, VSYNCTL.001 left as an earlier installation made it, and no
// WININIT.INI entry written.
#include <gtest/gtest.h>

#include "tests/installer/faulty_system.h"
#include "tests/installer/installer_fixture.h"

namespace installer_test {
namespace {

enum class Fault {
    kShortWrite,
    kFailedWrite,
    kFailedRead,
    kFailedCommit,
    kFailedClose,
    kFailedReplacement,
    kNoHeap
};

void PrintTo(Fault fault, std::ostream* out) {
    const char* const names[] = {"short write",
                                 "failed write",
                                 "failed read",
                                 "failed commit of the copy",
                                 "failed close of the copy",
                                 "failed move of the copy to VSYNCTL.001",
                                 "no room for the buffer"};
    *out << names[static_cast<int>(fault)];
}

// The fault each case puts into the copy: the second block's write or read, the commit or
// the close of the copy (closed before the source), its move to VSYNCTL.001, or no room for
// the copy buffer.
vidsyn_test::FaultPoint PointOf(Fault fault) {
    using vidsyn_test::FaultForm;
    using vidsyn_test::FaultKind;
    switch (fault) {
        case Fault::kShortWrite:
            return {FaultKind::kWrite, 2, false, FaultForm::kShort};
        case Fault::kFailedWrite:
            return {FaultKind::kWrite, 2, false, FaultForm::kError};
        case Fault::kFailedRead:
            return {FaultKind::kRead, 2, false, FaultForm::kError};
        case Fault::kFailedCommit:
            return {FaultKind::kCommit, 1, false, FaultForm::kError};
        case Fault::kFailedClose:
            return {FaultKind::kClose, 1, false, FaultForm::kError};
        case Fault::kFailedReplacement:
            return {FaultKind::kRename, 1, false, FaultForm::kError};
        case Fault::kNoHeap:
            break;
    }
    return {};
}

class IncompleteCopyTest : public InstallerTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(IncompleteCopyTest, RemovesThePartialCopyAndWritesNoEntry) {
    machine.Write("A/VSYNCTL.DLL", Pattern(4096));
    machine.Write(kTemporaryTarget, "an earlier copy");
    vidsyn_test::FaultPlan plan;
    FaultySystem system(machine, ui, plan);
    system.no_heap = GetParam() == Fault::kNoHeap;
    plan.Arm(PointOf(GetParam()));
    EXPECT_EQ(RunOn(system), 1);
    EXPECT_TRUE(plan.FaultHit() || system.no_heap);

    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Installation aborted");
    EXPECT_EQ(ui.messages[0].icon, installer::MessageIcon::kStop);
    EXPECT_EQ(ui.messages[0].text, "Could not write destination file.");
    EXPECT_EQ(machine.Read(kTemporaryTarget), "an earlier copy");
    EXPECT_FALSE(machine.Exists(kCopyTarget));
    EXPECT_FALSE(machine.Exists(kWininit));
    EXPECT_EQ(machine.Read(kOldLibrary), kOldLibraryContent);
    EXPECT_EQ(system.drives().open_handle_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, IncompleteCopyTest,
                         ::testing::Values(Fault::kShortWrite, Fault::kFailedWrite,
                                           Fault::kFailedRead, Fault::kFailedCommit,
                                           Fault::kFailedClose, Fault::kFailedReplacement,
                                           Fault::kNoHeap));

}  // namespace
}  // namespace installer_test
