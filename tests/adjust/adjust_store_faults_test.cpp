// EndAdjust's store under every fault of the file calls it makes: ADJUST.INI is either its
// old bytes or the old bytes with the new line, never a line made of stale text, and the
// result says which.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/adjust/adjust_machine.h"
#include "tests/support/fault_platform.h"
#include "vidsyn/adjust/geometry_adjustment.h"
#include "vidsyn/adjust/vsc_entry.h"

namespace {

using namespace vidsyn;
using namespace vidsyn::adjust;
using vidsyn_test::FaultKind;
using vidsyn_test::FaultPoint;

// ADJUST.INI with lines of other monitors before and after the section the store edits.
std::string OldAdjustments() {
    std::string file = "; user adjustments\r\n";
    for (const char* monitor : {"Other", "UNKNOWN monitor", "Third"}) {
        file += "\r\n[card1 & " + std::string(monitor) + "]\r\n";
        for (int k = 0; k < 20; ++k) file += std::to_string(320 + k) + ",200,8=1,1,1,1\r\n";
    }
    return file;
}

class AdjustStoreFaults : public vidsyn_test::VscTest {
  protected:
    void SetUp() override {
        VscTest::SetUp();
        faults_ = std::make_unique<vidsyn_test::FaultPlatform>(pc());
        lib().platform = {faults_.get(), &pc()};
        ASSERT_EQ(SetMode(640, 480, 8), 0);
    }
    // Opens an adjustment of 640 x 480 x 8 whose front porch is 10 pixels shorter.
    void OpenAdjustment() {
        AdjustBegin begin = {8, 0, 0, 0, 0, {}};
        ASSERT_EQ(Vsc(kVscBeginAdjust, 0, &begin), 0);
        lib().adjustment.adjusted.h_fp = static_cast<std::int16_t>(lib().adjustment.base.h_fp + 10);
    }

    vidsyn_test::FaultPlan& plan() { return faults_->plan(); }

  private:
    std::unique_ptr<vidsyn_test::FaultPlatform> faults_;
};

TEST_F(AdjustStoreFaults, AdjustIniIsOldOrNewAndTheResultSaysWhich) {
    const std::string before = OldAdjustments();
    folder.WriteProfile("ADJUST.INI", before);
    OpenAdjustment();
    ASSERT_EQ(Vsc(kVscEndAdjust, kEndAdjustStore | kEndAdjustClose, nullptr), 0);
    const std::string expected = folder.ReadProfile("ADJUST.INI");
    ASSERT_NE(expected.find("640,480,8=0,0,-10,0\r\n"), std::string::npos) << expected;

    vidsyn_test::FaultLoop loop;
    loop.prepare = [&] {
        for (const char* left : {"ADJUST.TMP", "ADJUST.$$$"})
            std::filesystem::remove(folder.path() / vidsyn_test::kTimingFolder / left);
        folder.WriteProfile("ADJUST.INI", before);
        OpenAdjustment();
    };
    loop.act = [&] { return Vsc(kVscEndAdjust, kEndAdjustStore, nullptr); };
    loop.check = [&](const FaultPoint& point, bool hit, int result) {
        const std::string where = point.Text();
        EXPECT_EQ(Vsc(kVscEndAdjust, kEndAdjustClose, nullptr), 0) << where;
        EXPECT_EQ(pc().drives().open_handle_count(), 0) << where;
        EXPECT_FALSE(folder.Exists(std::string(vidsyn_test::kTimingFolder) + "ADJUST.TMP"))
            << where;
        // Even when no rename works, the old file is back under its name; only a backup
        // that could not be removed after a completed store may stay.
        if (!(point.kind == FaultKind::kRemove && result == kVscDone)) {
            EXPECT_FALSE(folder.Exists(std::string(vidsyn_test::kTimingFolder) + "ADJUST.$$$"))
                << where;
        }
        const std::string now = folder.ReadProfile("ADJUST.INI");
        if (!hit || result == kVscDone) {
            EXPECT_EQ(result, kVscDone) << where;
            EXPECT_EQ(now, expected) << where;
        } else {
            EXPECT_EQ(result, kVscNotStored) << where;
            EXPECT_EQ(now, before) << where;
        }
    };
    const int points = vidsyn_test::RunFaultLoop(
        plan(),
        {FaultKind::kCreate, FaultKind::kOpen, FaultKind::kRead, FaultKind::kWrite,
         FaultKind::kSeek, FaultKind::kClose, FaultKind::kRemove, FaultKind::kRename},
        loop);
    EXPECT_GT(points, 0);
    RecordProperty("fault_points", points);
    std::printf("EndAdjust store: %d fault points\n", points);
}

TEST_F(AdjustStoreFaults, ReadOnlyAdjustIniIsReportedAndKept) {
    const std::string path =
        folder.path().string() + "/" + vidsyn_test::kTimingFolder + "ADJUST.INI";
    folder.WriteProfile("ADJUST.INI", OldAdjustments());
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    OpenAdjustment();
    EXPECT_EQ(Vsc(kVscEndAdjust, kEndAdjustStore | kEndAdjustClose, nullptr), kVscNotStored);
    EXPECT_EQ(lib().adjust_active, 0);
    EXPECT_EQ(folder.ReadProfile("ADJUST.INI"), OldAdjustments());
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
}

}  // namespace
