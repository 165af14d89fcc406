// Start-up on the bundled example machine: the card, the monitor found through the registry,
// the mode table and the TV profile that the example's files are meant to give.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "tests/support/fault_platform.h"
#include "tests/support/machine_folder.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/service/library.h"
#include "vidsyn/service/library_init.h"
#include "vidsyn/service/service_table.h"
#include "vidsyn/vidsyn.h"

namespace {

using namespace vidsyn;
using profile::ProfileLookupSource;

std::set<std::string> ModeNames(const vidsyn::DisplayProfile& profile) {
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

    const vidsyn::DisplayProfile& monitor = lib->monitor_profile;
    EXPECT_EQ(monitor.card_id, 0x021A);
    EXPECT_EQ(monitor.card_memory, 4u * 1048576u);
    EXPECT_STREQ(monitor.monitor_name, "Example 17 inch monitor");
    EXPECT_EQ(monitor.max_width, 1280);
    EXPECT_EQ(monitor.max_height, 1024);
    const auto names = ModeNames(monitor);
    for (const char* size : {"640,480", "800,600", "1024,768", "1280,1024"})
        for (const char* depth : {"8", "16", "24"})
            EXPECT_TRUE(names.count(std::string(size) + "," + depth)) << size << "," << depth;

    const vidsyn::DisplayProfile& tv = lib->tv_profile;
    EXPECT_EQ(tv.tv_norm, 1);
    EXPECT_STREQ(tv.monitor_name, "PAL TV");
    const auto tv_names = ModeNames(tv);
    EXPECT_TRUE(tv_names.count("640,480,8"));
    EXPECT_TRUE(tv_names.count("800,600,8"));
    EXPECT_FALSE(lib->tv_active);
}

// Counts the files the library opens and the profile lookups it reports, passing both on.
class LookupCounter : public vidsyn_test::FaultPlatform, public profile::ProfileLookupObserver {
  public:
    explicit LookupCounter(simpc::SimulatedPc& pc) : FaultPlatform(pc), pc_(pc) {}
    HFILE Lopen(const char* path, std::uint16_t mode) override {
        ++opens;
        return FaultPlatform::Lopen(path, mode);
    }
    void ProfileLookup(const char* path, const char* section, const char* key,
                       ProfileLookupSource source, std::uint16_t section_length) override {
        ++lookups[static_cast<int>(source)];
        pc_.ProfileLookup(path, section, key, source, section_length);
    }
    void Reset() {
        opens = 0;
        lookups = {};
    }
    int opens = 0;
    std::array<int, 3> lookups = {};  // by ProfileLookupSource

  private:
    simpc::SimulatedPc& pc_;
};

// Telling the platform about each lookup changes nothing the reader does: a mode set of the
// example opens its files as often as before, once per lookup that was not answered from the
// cache, and the trace names each lookup's file, section and key.
TEST(ExampleMachine, AModeSetReportsEveryProfileLookup) {
    const vidsyn_test::MachineFolder folder(VIDSYN_SOURCE_DIR "/examples/machine");
    auto pc = folder.Load();
    ASSERT_TRUE(pc);
    auto lib = std::make_unique<LibraryState>();
    LookupCounter counter(*pc);
    lib->platform = {&counter, pc.get()};
    lib->lookup_observer = &counter;
    service::LibraryInit(*lib, 0, 0, service::kLocalHeapSize, nullptr);
    DriverResources resources = {};
    resources.mmio_selector = pc->config().mmio_selector;
    ASSERT_EQ(service::Dispatch(*lib, VIDSYN_SET_RESOURCES, 0, &resources), 0);
    service::Dispatch(*lib, VIDSYN_ENABLE, 0, nullptr);
    ModeRequest request = {};
    request.width = 1024;
    request.height = 768;
    request.bpp = 16;
    ASSERT_EQ(service::Dispatch(*lib, VIDSYN_SET_MODE, 0, &request), 0);
    pc->TakeTraceText();
    counter.Reset();

    // The mode set again, as the driver repeats it: only reads, no store.
    ASSERT_EQ(service::Dispatch(*lib, VIDSYN_SET_MODE, 0, &request), 0);
    // Every open is a lookup that went to the file (ADJUST.INI, missing, among them).
    EXPECT_EQ(counter.opens, 25);
    EXPECT_EQ(counter.lookups[int(ProfileLookupSource::kFile)] +
                  counter.lookups[int(ProfileLookupSource::kUnreadable)],
              counter.opens);
    EXPECT_GT(counter.lookups[int(ProfileLookupSource::kCache)], 0);

    const std::string text = pc->TakeTraceText();
    EXPECT_NE(
        text.find("  profile C:\\WINDOWS\\TAVK\\TIMING\\card021A.ini [1024,768,16] \"V_MUL\": "
                  "read from the file, section of 36 bytes; then from the cache \"V_DIV\", "
                  "\"H_MUL\", \"H_DIV\"\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("card021A.ini [REGDEF] the whole section: read from the file"),
              std::string::npos);
}

}  // namespace
