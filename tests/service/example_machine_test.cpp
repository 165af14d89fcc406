// Start-up on the bundled example machine: the card, the monitor found through the registry,
// the mode table and the TV profile that the example's files are meant to give.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/support/machine_folder.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/service/library.h"
#include "vidsyn/service/library_init.h"

namespace {

using namespace vidsyn;

std::set<std::string> ModeNames(const config::DisplayProfile& profile) {
    std::set<std::string> names;
    for (int i = 0; i < profile.mode_count; ++i) names.insert(profile.modes[i].name);
    return names;
}

TEST(ExampleMachine, StartUpGivesTheDocumentedProfiles) {
    const vidsyn_test::MachineFolder folder(VIDSYN_SOURCE_DIR "/examples/machine");
    auto pc = folder.Load();
    ASSERT_TRUE(pc);
    auto lib = std::make_unique<LibraryState>();
    lib->platform = pc.get();
    service::LibraryInit(*lib, 0, 0, service::kLocalHeapSize, nullptr);

    const config::DisplayProfile& monitor = lib->monitor_profile;
    EXPECT_EQ(monitor.card_id, 0x021A);
    EXPECT_EQ(monitor.card_memory, 4u * 1048576u);
    EXPECT_STREQ(monitor.monitor_name, "Example 17 inch monitor");
    EXPECT_EQ(monitor.max_width, 1280);
    EXPECT_EQ(monitor.max_height, 1024);
    const auto names = ModeNames(monitor);
    for (const char* size : {"640,480", "800,600", "1024,768", "1280,1024"})
        for (const char* depth : {"8", "16", "24"})
            EXPECT_TRUE(names.count(std::string(size) + "," + depth)) << size << "," << depth;

    const config::DisplayProfile& tv = lib->tv_profile;
    EXPECT_EQ(tv.tv_norm, 1);
    EXPECT_STREQ(tv.monitor_name, "PAL TV");
    const auto tv_names = ModeNames(tv);
    EXPECT_TRUE(tv_names.count("640,480,8"));
    EXPECT_TRUE(tv_names.count("800,600,8"));
    EXPECT_FALSE(lib->tv_active);
}

}  // namespace
