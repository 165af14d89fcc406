// Monitor detection, the TV norm and the card description, on a machine folder whose
// registry and display settings each test sets.
#include "vidsyn/config/monitor_detection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/config/registry_pc.h"
#include "tests/support/machine_folder.h"
#include "vidsyn/records/display_profile.h"
#include "vidsyn/records/library_state.h"

namespace {

using namespace vidsyn;
using namespace vidsyn::config;
using vidsyn_test::ProfileMachine;
using vidsyn_test::RegistryPc;

// Drives monitor detection, the TV norm lookup and the publishing of the card description against
// a registry that each test fills in. machine.ini describes the display and maps devnode numbers
// to device identifiers. An identifier leads to an ENUM key, and that key's Driver value leads to
// a class key with further settings. Load builds the simulated PC and a new library state from
// these pieces, so machine.ini has to be written before it is called. Most tests also check that
// no registry key stays open.
const char kMonitorId[] = "MONITOR\\DEFAULT_MONITOR\\0001";
const char kAdapterId[] = "PCI\\VEN_1234&DEV_0001\\0";
// The ENUM path is "ENUM\" followed by the device identifier. The class path ends in the Driver
// value, so "MONITOR\0000" leads to kMonitorClass.
const char kMonitorEnum[] = "ENUM\\MONITOR\\DEFAULT_MONITOR\\0001";
const char kMonitorClass[] = "System\\CurrentControlSet\\Services\\class\\MONITOR\\0000";
const char kAdapterEnum[] = "ENUM\\PCI\\VEN_1234&DEV_0001\\0";
const char kAdapterClass[] = "System\\CurrentControlSet\\Services\\class\\DISPLAY\\0000";

// Devnode 1 is the adapter and devnode 2 the monitor, which are the ones used when machine.ini has
// no [display] section.
const char kDevnodes[] =
    "[devnodes]\n1=PCI\\VEN_1234&DEV_0001\\0\n2=MONITOR\\DEFAULT_MONITOR\\0001\n";

class DetectionTest : public ::testing::Test {
  protected:
    DetectionTest() {
        // A section named after the description, with a monitor_id, is what makes "Known monitor"
        // known.
        folder.WriteProfile("MONITOR.INI", "[Known monitor]\nmonitor_id=1\n");
        WriteMachineIni("");
    }
    // Replaces the whole file. It has no effect on a PC that is already loaded, because the
    // settings are read during Load.
    void WriteMachineIni(const std::string& display) const {
        folder.Write("machine.ini", "[windows]\nversion=3.95\n" + display + kDevnodes);
    }
    // Loads the machine; the monitor's ENUM entry holds description and driver key, its class
    // key MaxResolution, and the key for that resolution Mode1, each left out when null.
    void Load(const char* description, const char* max_resolution, const char* mode1) {
        pc = RegistryPc::Load(folder);
        if (description) {
            // SetValue creates the key as well, so a null description leaves the monitor without
            // any ENUM key.
            pc->SetValue(kMonitorEnum, "DeviceDesc", description);
            pc->SetValue(kMonitorEnum, "Driver", "MONITOR\\0000");
        }
        // The class key is there in every case, so a null max_resolution tests a missing value and
        // not a missing key.
        pc->AddKey(kMonitorClass);
        if (max_resolution) {
            pc->SetValue(kMonitorClass, "MaxResolution", max_resolution);
            // For example, "1024,768" gives a key ending in "\Modes\1024,768". It is added even
            // without Mode1, so that only the value is missing.
            const std::string modes = std::string(kMonitorClass) + "\\Modes\\" + max_resolution;
            pc->AddKey(modes);
            if (mode1) pc->SetValue(modes, "Mode1", mode1);
        }
        lib = std::make_unique<LibraryState>();
        lib->platform = pc.get();
    }
    DisplayProfile& profile() { return lib->monitor_profile; }

    ProfileMachine folder;
    std::unique_ptr<RegistryPc> pc;
    // Holds a plain pointer to pc in platform. Being declared after pc, it is destroyed first.
    std::unique_ptr<LibraryState> lib;
};

// A known description becomes the name as it stands. Otherwise a frequency in kHz picks a generic
// name whose class lies strictly below it. The upper end of the first range in Mode1 counts:
// "30-64" gives 64 and so the 58kHz name, and "30000-70000" gives 70 and so 64kHz. A single first
// entry counts itself: 48 gives 38kHz. Without a usable Mode1 the frequency is estimated from the
// number of lines and the word INTERLACED. The result is 1 exactly where the name ends as "UNKNOWN
// monitor", and limits that cannot be read become 2048.
TEST_F(DetectionTest, EveryOutcome) {
    const struct {
        const char* what;
        const char* display;  // machine.ini [display] section, or ""
        const char* description;
        const char* max_resolution;
        const char* mode1;
        const char* name;
        std::uint16_t max_width, max_height;
        std::int16_t result;
    } cases[] = {
        {"monitor information not valid", "[display]\nflags=0x0080\n", "Known monitor", "800,600",
         nullptr, "UNKNOWN monitor", 2048, 2048, 1},
        {"no display device", "[display]\ndevice=no\n", "Known monitor", "800,600", nullptr,
         "UNKNOWN monitor", 2048, 2048, 1},
        {"monitor devnode without identifier", "[display]\nmonitor=7\n", "Known monitor", "800,600",
         nullptr, "UNKNOWN monitor", 2048, 2048, 1},
        {"no ENUM key", "", nullptr, nullptr, nullptr, "UNKNOWN monitor", 2048, 2048, 1},
        {"known description", "", "Known monitor", "800,600", nullptr, "Known monitor", 800, 600,
         0},
        {"known description, no MaxResolution", "", "Known monitor", nullptr, nullptr,
         "Known monitor", 2048, 2048, 0},
        {"unknown, no MaxResolution", "", "Other monitor", nullptr, nullptr, "UNKNOWN monitor",
         2048, 2048, 1},
        {"Mode1 range in kHz", "", "Other monitor", "1024,768", "30-64,50-100,+,+",
         "58kHz multi frequency monitor", 1024, 768, 0},
        {"Mode1 with decimal points", "", "Other monitor", "1024,768", "31.5-64.0,50-100",
         "58kHz multi frequency monitor", 1024, 768, 0},
        {"Mode1 in Hz", "", "Other monitor", "1024,768", "30000-70000,50-100",
         "64kHz multi frequency monitor", 1024, 768, 0},
        {"Mode1 with a single frequency first", "", "Other monitor", "800,600", "48,56-72",
         "38kHz multi frequency monitor", 800, 600, 0},
        {"Mode1 without a frequency: estimate", "", "Other monitor", "1024,768", "x,y",
         "58kHz multi frequency monitor", 1024, 768, 0},
        {"no Mode1, 768 lines: 64 kHz", "", "Other monitor", "1024,768", nullptr,
         "58kHz multi frequency monitor", 1024, 768, 0},
        {"no Mode1, 1024 lines: 78 kHz", "", "Other monitor", "1280,1024", nullptr,
         "71kHz multi frequency monitor", 1280, 1024, 0},
        {"no Mode1, interlaced: 39 kHz", "", "Other monitor INTERLACED", "1280,1024", nullptr,
         "38kHz multi frequency monitor", 1280, 1024, 0},
        {"too small MaxResolution", "", "Other monitor", "320,200", nullptr,
         "38kHz multi frequency monitor", 2048, 2048, 0},
        {"MaxResolution without height", "", "Other monitor", "1024", nullptr,
         "38kHz multi frequency monitor", 1024, 2048, 0},
        {"description too long for a name", "",
         "Other monitor with a description of more than 39 bytes", "1024,768", "30-64",
         "58kHz multi frequency monitor", 1024, 768, 0},
        {"MaxResolution without width", "", "Other monitor", "0,768", nullptr, "UNKNOWN monitor",
         2048, 768, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteMachineIni(c.display);
        Load(c.description, c.max_resolution, c.mode1);
        // No case expects a limit of 1, so a limit that detection fails to set shows up. The old
        // name set below does the same for monitor_name.
        profile().max_width = profile().max_height = 1;
        // As left by an earlier detection of another monitor.
        std::strcpy(profile().monitor_name, "Known monitor");
        EXPECT_EQ(DetectMonitor(*lib, profile()), c.result);
        EXPECT_STREQ(profile().monitor_name, c.name);
        EXPECT_EQ(profile().max_width, c.max_width);
        EXPECT_EQ(profile().max_height, c.max_height);
        // Has to hold on the early exits too, so each path must close the keys it opened.
        EXPECT_EQ(pc->open_keys(), 0);
    }
}

// An identifier of up to four characters is accepted. With five, the section no longer counts as
// known and detection falls back to Mode1, where 64 kHz gives the 58kHz name.
TEST_F(DetectionTest, KnownMonitorNeedsAShortMonitorId) {
    for (const char* id : {"1", "1234", "12345"}) {
        SCOPED_TRACE(id);
        folder.WriteProfile("MONITOR.INI", std::string("[Known monitor]\nmonitor_id=") + id);
        Load("Known monitor", "1024,768", "30-64");
        DetectMonitor(*lib, profile());
        EXPECT_STREQ(profile().monitor_name, std::string(id).size() <= 4
                                                 ? "Known monitor"
                                                 : "58kHz multi frequency monitor");
    }
}

// The default of 1 applies only when the key or the value is missing. A value that is present but
// holds no number, such as "NTSC", reads as 0.
TEST_F(DetectionTest, TvNormFromTheRegistry) {
    const struct {
        bool key;
        const char* value;  // null: no TVNorm value
        std::uint16_t norm;
    } cases[] = {{false, nullptr, 1}, {true, nullptr, 1}, {true, "1", 1},
                 {true, "2", 2},      {true, "NTSC", 0},  {true, "", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(none)");
        Load(nullptr, nullptr, nullptr);
        // Needed for the row that has the key but no value, since SetValue would create the key by
        // itself.
        if (c.key) pc->AddKey("hardware\\tavk");
        if (c.value) pc->SetValue("hardware\\tavk", "TVNorm", c.value);
        EXPECT_EQ(ReadTvNorm(*lib), c.norm);
        EXPECT_EQ(pc->open_keys(), 0);
    }
}

// The description is written first to the adapter's ENUM key as DeviceDesc, then to the class key
// found through Driver as DriverDesc.
TEST_F(DetectionTest, CardDescriptionGoesToTheAdaptersEntries) {
    Load(nullptr, nullptr, nullptr);
    pc->SetValue(kAdapterEnum, "Driver", "DISPLAY\\0000");
    pc->AddKey(kAdapterClass);
    PublishCardDescription(*lib, "Example card");
    ASSERT_EQ(pc->writes().size(), 2u);
    EXPECT_EQ(pc->writes()[0].name, "DeviceDesc");
    // The length can be checked only in writes(), because the simulated registry cuts the stored
    // value at the first NUL.
    EXPECT_EQ(pc->writes()[0].data, "Example card");  // the length leaves out the NUL
    EXPECT_EQ(pc->Value(kAdapterEnum, "DeviceDesc"), "Example card");
    EXPECT_EQ(pc->Value(kAdapterClass, "DriverDesc"), "Example card");
    EXPECT_EQ(pc->open_keys(), 0);
}

// Nothing is undone when a later step fails: without a driver value or class key, the DeviceDesc
// already written remains and counts as the one write. The first two rows have a complete
// registry, so their zero comes from machine.ini alone.
TEST_F(DetectionTest, CardDescriptionStopsAtTheFirstMissingStep) {
    const struct {
        const char* what;
        const char* display;
        bool adapter_key, driver, class_key;
        std::size_t writes;
    } cases[] = {
        {"no display device", "[display]\ndevice=no\n", true, true, true, 0},
        {"adapter devnode without identifier", "[display]\nadapter=9\n", true, true, true, 0},
        {"no adapter key", "", false, false, false, 0},
        {"no driver value", "", true, false, true, 1},
        {"no class key", "", true, true, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteMachineIni(c.display);
        Load(nullptr, nullptr, nullptr);
        if (c.adapter_key) pc->AddKey(kAdapterEnum);
        // This would also create the adapter's key, so the row without that key has to leave out
        // the driver as well.
        if (c.driver) pc->SetValue(kAdapterEnum, "Driver", "DISPLAY\\0000");
        if (c.class_key) pc->AddKey(kAdapterClass);
        PublishCardDescription(*lib, "Example card");
        EXPECT_EQ(pc->writes().size(), c.writes);
        EXPECT_EQ(pc->open_keys(), 0);
    }
}

// The entry found during detection stays in the library state, and the GetDeviceId calls below use
// that same state.
TEST_F(DetectionTest, ConfigurationManagerIsLookedUpOnce) {
    Load("Known monitor", "800,600", nullptr);
    EXPECT_FALSE(lib->config_manager_looked_up);
    DetectMonitor(*lib, profile());
    EXPECT_TRUE(lib->config_manager_looked_up);
    EXPECT_NE(lib->config_manager_entry, 0u);
    char id[kDeviceIdSize];
    EXPECT_EQ(GetDeviceId(*lib, 2, id, sizeof id), 0);
    EXPECT_STREQ(id, kMonitorId);
    // Devnode 5 has no entry in [devnodes].
    EXPECT_NE(GetDeviceId(*lib, 5, id, sizeof id), 0);
    // The size passed counts the terminating NUL. A failing call still ends the text within that
    // size, here at index 3.
    EXPECT_NE(GetDeviceId(*lib, 1, id, 4), 0);  // the identifier does not fit
    EXPECT_EQ(id[3], '\0');
    (void)kAdapterId;
}

}  // namespace
