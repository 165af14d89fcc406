// Library start-up: the card from the hardware-detection library, both display profiles, the
// service tables and the active profile, on small machine folders and on fakes.
#include "vidsyn/service/library_init.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "tests/config/registry_pc.h"
#include "tests/support/machine_folder.h"
#include "tests/support/null_platform.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/service/info_services.h"
#include "vidsyn/service/library.h"
#include "vidsyn/vidsyn.h"

namespace {

using namespace vidsyn;
using namespace vidsyn::service;
using vidsyn_test::ProfileMachine;
using vidsyn_test::RegistryPc;

// These paths depend on each other. An ENUM key is "ENUM\" plus a [devnodes] line of machine.ini,
// and the class key ends in the Driver value that Load stores under the ENUM key: "MONITOR\0000"
// leads to the class key of the monitor. Change them together.
const char kMonitorEnum[] = "ENUM\\MONITOR\\DEFAULT_MONITOR\\0001";
const char kMonitorClass[] = "System\\CurrentControlSet\\Services\\class\\MONITOR\\0000";
const char kAdapterEnum[] = "ENUM\\PCI\\VEN_1234&DEV_0001\\0";
const char kAdapterClass[] = "System\\CurrentControlSet\\Services\\class\\DISPLAY\\0000";

// The identifier is a parameter, separate from the file name, so a test can store a file whose
// content disagrees with its name. The two TV monitor names must match section names in
// MONITOR.INI.
std::string CardFile(const char* card_id) {
    return std::string("[VERSION]\nver=1.0\n[CARD]\ncard_id=") + card_id +
           "\nram=4\ndac=1\npll=2\nprocessor=3\ntv_monitor_pal=PAL TV\n"
           "tv_monitor_ntsc=NTSC TV\n[RESOLUTIONS]\n640,480,8=1\n800,600,8=1\n1024,768,8=1\n";
}

// A Windows 95 machine with a card, a monitor known to MONITOR.INI and a TV output.
class StartUpTest : public ::testing::Test {
  protected:
    StartUpTest() {
        WriteMachineIni("[card]\nid=0x021A\ntext=Example card\n");
        folder.WriteProfile("card021A.ini", CardFile("0x021A"));
        folder.WriteProfile("MONITOR.INI",
                            "[VERSION]\nver=1.0\n[Known monitor]\nmonitor_id=1\n640,480,8=0\n"
                            "800,600,8=0\n1024,768,8=0\n[PAL TV]\n640,480,8=0\n800,600,8=0\n"
                            "[NTSC TV]\n640,480,8=0\n");
        folder.WriteProfile("TIMING.INI", "[VERSION]\nver=1.0\n");
    }
    void WriteMachineIni(const std::string& sections) const {
        folder.Write("machine.ini", "[windows]\nversion=3.95\n" + sections +
                                        "[devnodes]\n1=PCI\\VEN_1234&DEV_0001\\0\n"
                                        "2=MONITOR\\DEFAULT_MONITOR\\0001\n");
    }
    // Loads the machine with its registry; tv_norm null leaves "TVNorm" out.
    void Load(const char* tv_norm = "1") {
        pc = RegistryPc::Load(folder);
        pc->SetValue(kMonitorEnum, "DeviceDesc", "Known monitor");
        pc->SetValue(kMonitorEnum, "Driver", "MONITOR\\0000");
        pc->SetValue(kMonitorClass, "MaxResolution", "1024,768");
        pc->SetValue(kAdapterEnum, "Driver", "DISPLAY\\0000");
        pc->AddKey(kAdapterClass);
        pc->AddKey("hardware\\tavk");
        if (tv_norm) pc->SetValue("hardware\\tavk", "TVNorm", tv_norm);
        lib = std::make_unique<LibraryState>();
        lib->platform = pc.get();
    }
    std::int16_t Start() { return LibraryInit(*lib, 0, 0, kLocalHeapSize, nullptr); }
    vidsyn::DisplayProfile& monitor() { return lib->monitor_profile; }
    vidsyn::DisplayProfile& tv() { return lib->tv_profile; }

    // Members are destroyed in reverse order: lib goes first because it points to pc, then pc, and
    // the folder last.
    ProfileMachine folder;
    std::unique_ptr<RegistryPc> pc;
    std::unique_ptr<LibraryState> lib;
};

TEST_F(StartUpTest, BuildsBothProfilesOnACompleteMachine) {
    Load();
    EXPECT_EQ(Start(), 1);
    EXPECT_EQ(monitor().card_id, 0x021A);
    EXPECT_STREQ(monitor().card_file, "card021A.ini");
    // The card file's ram=4 counts MiB, while the profile holds bytes.
    EXPECT_EQ(monitor().card_memory, 4u * 1048576u);
    EXPECT_STREQ(monitor().monitor_name, "Known monitor");
    EXPECT_EQ(monitor().mode_count, 3);
    EXPECT_EQ(monitor().max_width, 1024);
    EXPECT_STREQ(lib->detect_text, "Example card");
    // The detected text is published twice, under a different value name in each key: DeviceDesc
    // in the ENUM key and DriverDesc in the class key.
    EXPECT_EQ(pc->Value(kAdapterEnum, "DeviceDesc"), "Example card");
    EXPECT_EQ(pc->Value(kAdapterClass, "DriverDesc"), "Example card");
    EXPECT_EQ(pc->loaded_module_count(), 0);  // the detection library was freed again
    EXPECT_EQ(pc->open_keys(), 0);

    EXPECT_EQ(tv().card_id, 0x021A);
    EXPECT_EQ(tv().tv_norm, 1);
    EXPECT_STREQ(tv().monitor_name, "PAL TV");
    // The card offers three modes and the [PAL TV] section lists two of them, so 1024x768 drops
    // out.
    ASSERT_EQ(tv().mode_count, 2);
    EXPECT_STREQ(tv().modes[1].name, "800,600,8");
    EXPECT_STREQ(tv().install_dir, monitor().install_dir);

    EXPECT_FALSE(lib->tv_active);
    EXPECT_EQ(lib->enabled, 0);
    EXPECT_EQ(lib->standard_services[4], GetInfo);
}

// On Windows 3.1 INSTALL.INI names the card file and the monitor; no detection runs, and the
// modes of the monitor's section are offered up to 2048 x 2048.
TEST_F(StartUpTest, Windows31TakesCardAndMonitorFromInstallIni) {
    // Replaces the file from the constructor, including its [devnodes] section, so this machine
    // names no devices.
    folder.Write("machine.ini", "[windows]\nversion=3.10\n[card]\nid=0x021A\n");
    folder.Write("C/WINDOWS/SYSTEM.INI", "[XBOOT.DESCRIPTION]\ntavkpath=C:\\WINDOWS\\TAVK\n");
    folder.WriteProfile("INSTALL.INI", "[card1]\ncard_file=card021A.ini\nmonitor=Known monitor\n");
    Load();
    Start();
    EXPECT_EQ(monitor().card_id, 0x021A);
    EXPECT_STREQ(monitor().monitor_name, "Known monitor");
    // Load still stores MaxResolution 1024,768 in the registry; 2048 shows that the limit is not
    // taken from there on this path.
    EXPECT_EQ(monitor().max_width, 2048);
    EXPECT_EQ(monitor().mode_count, 3);
    EXPECT_STREQ(tv().monitor_name, "PAL TV");
    EXPECT_EQ(tv().mode_count, 2);
}

TEST_F(StartUpTest, TvNormChoosesTheTvMonitor) {
    // A missing value counts as norm 1, whereas a stored "0" is kept as 0 and selects neither TV
    // monitor.
    const struct {
        const char* norm;  // null: no "TVNorm" value
        std::uint16_t tv_norm;
        const char* monitor_name;
        std::uint16_t modes;
    } cases[] = {{"2", 2, "NTSC TV", 1},
                 {nullptr, 1, "PAL TV", 2},
                 {"0", 0, "Known monitor", 3}};  // no norm: the copied monitor name stays
    for (const auto& c : cases) {
        SCOPED_TRACE(c.monitor_name);
        Load(c.norm);
        Start();
        EXPECT_EQ(tv().tv_norm, c.tv_norm);
        EXPECT_STREQ(tv().monitor_name, c.monitor_name);
        EXPECT_EQ(tv().mode_count, c.modes);
    }
}

TEST_F(StartUpTest, BiosSignatureMakesTheTvProfileActive) {
    // Both words must match, in the right order: the swapped pair and the pair with only the low
    // word correct leave the monitor profile active, just as no answer does.
    const struct {
        std::optional<std::pair<std::uint16_t, std::uint16_t>> answer;
        bool tv_active;
    } cases[] = {
        {std::nullopt, false},
        {std::make_pair(VIDSYN_SIGNATURE_LOW, VIDSYN_SIGNATURE_HIGH), true},
        {std::make_pair(VIDSYN_SIGNATURE_HIGH, VIDSYN_SIGNATURE_LOW), false},
        {std::make_pair(VIDSYN_SIGNATURE_LOW, 0), false},
    };
    for (const auto& c : cases) {
        Load();
        pc->bios_answer = c.answer;
        Start();
        EXPECT_EQ(lib->tv_active, c.tv_active);
        EXPECT_EQ(&ActiveProfile(*lib), c.tv_active ? &tv() : &monitor());
    }
}

TEST_F(StartUpTest, WithoutTheDetectionLibraryNoCardIsKnown) {
    WriteMachineIni("[card]\ndetect=no\n");
    Load();
    EXPECT_EQ(Start(), 1);
    // No detected card is -1. Seen as 16 bits that is 0xFFFF, which gives the file name
    // cardFFFF.ini checked below.
    EXPECT_EQ(monitor().card_id, -1);
    EXPECT_EQ(tv().card_id, -1);
    EXPECT_STREQ(lib->detect_text, "");
    EXPECT_TRUE(pc->writes().empty());  // no description published
    EXPECT_STREQ(monitor().card_file, "cardFFFF.ini");
    EXPECT_STREQ(monitor().monitor_name, "Known monitor");
    EXPECT_EQ(monitor().mode_count, 0);  // the missing card file offers no mode
    EXPECT_EQ(lib->card_caps, 3);        // the TV profile is still made
    EXPECT_EQ(lib->standard_services[0], GetLastService);
}

TEST_F(StartUpTest, CardIdentifierFromDetectionAndCardFile) {
    folder.WriteProfile("card011A.ini", CardFile("0x011A"));
    // The name says 041A but the content says 0x041B. The file is looked up by the reported
    // identifier before its content is read, so card_file keeps 041A while both profiles end up
    // with 0x041B.
    folder.WriteProfile("card041A.ini", CardFile("0x041B"));
    const struct {
        const char* reported;
        std::int16_t card_id;  // after start-up, in both profiles
        const char* card_file;
        std::uint16_t caps;
        // Zero goes with the rows that have no card file: the resolution list and the names of the
        // TV monitors both come from it.
        std::uint16_t tv_modes;
    } cases[] = {
        {"0x021A", 0x021A, "card021A.ini", 1, 2},
        {"0x011A", 0x011A, "card011A.ini", 3, 2},  // bit 1 set or not, the TV output is built
        {"0x041A", 0x041B, "card041A.ini", 1, 2},  // the card file corrects the identifier
        {"0x021B", 0x021B, "card021B.ini", 3, 0},  // no card file: the identifier stays
        {"0x0219", -1, "cardFFFF.ini", 3, 0},      // unknown identifier
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reported);
        WriteMachineIni(std::string("[card]\nid=") + c.reported + "\n");
        Load();
        Start();
        EXPECT_EQ(monitor().card_id, c.card_id);
        EXPECT_EQ(tv().card_id, c.card_id);
        EXPECT_STREQ(monitor().card_file, c.card_file);
        EXPECT_EQ(lib->card_caps, c.caps);
        EXPECT_EQ(tv().mode_count, c.tv_modes);
    }
}

// A platform for the start-up steps before any profile file is read.
class StartUpFake : public vidsyn_test::NullPlatform {
  public:
    // By default the library loads but lacks the procedure, so a test that needs a detected card
    // must set procedure to true.
    bool library = true;     // "tavkhw.dll" loads
    bool procedure = false;  // and exports "hw_detect"
    std::uint16_t card_id = 0x021A;
    int loads = 0, frees = 0, unlocks = 0;

    HMODULE LoadLibrary(const char*) override {
        ++loads;
        // In 16-bit Windows LoadLibrary reports failure with a value below 32, not only with 0.
        // Returning 2 checks that start-up does not take such a value for a handle it could use or
        // free.
        return library ? 0x100 : 2;
    }
    FarProc GetProcAddress(HMODULE, const char* name) override {
        // The address only has to be nonzero. It is never jumped to, because CallHwDetect below
        // ignores it.
        return procedure && std::string(name) == "hw_detect" ? 0x1234 : 0;
    }
    void FreeLibrary(HMODULE) override { ++frees; }
    void UnlockData() override { ++unlocks; }
    std::uint16_t CallHwDetect(FarProc, std::uint16_t function, std::uint16_t, std::uint16_t,
                               std::uint16_t, void* buffer) override {
        // Fills kDetectTextSize bytes without a NUL, so the buffer passed in must be at least that
        // long and the caller has to end the text itself.
        if (function == 7) std::memset(buffer, 'x', kDetectTextSize);  // not terminated
        return function == 4 ? card_id : 0;
    }
};

TEST(StartUpSteps, DetectionLibraryIsFreedOnEveryPath) {
    // Without a handle there is nothing to free. Once the library has loaded, it must be freed
    // exactly once, even if the procedure is missing and no card is found.
    const struct {
        bool library, procedure;
        int frees;
        std::int16_t card_id;
    } cases[] = {{false, false, 0, -1}, {true, false, 1, -1}, {true, true, 1, 0x021A}};
    for (const auto& c : cases) {
        StartUpFake fake;
        fake.library = c.library;
        fake.procedure = c.procedure;
        auto lib = std::make_unique<LibraryState>();
        lib->platform = &fake;
        LibraryInit(*lib, 0, 0, kLocalHeapSize, nullptr);
        EXPECT_EQ(fake.loads, 1);
        EXPECT_EQ(fake.frees, c.frees);
        EXPECT_EQ(lib->monitor_profile.card_id, c.card_id);
    }
}

TEST(StartUpSteps, OverlongDescriptionIsCutToItsBuffer) {
    StartUpFake fake;
    fake.procedure = true;
    auto lib = std::make_unique<LibraryState>();
    lib->platform = &fake;
    LibraryInit(*lib, 0, 0, kLocalHeapSize, nullptr);
    // One byte of the buffer goes to the terminating NUL, so one character fewer than its size
    // remains. Without that NUL, building the string would read on past the buffer.
    EXPECT_EQ(std::string(lib->detect_text), std::string(kDetectTextSize - 1, 'x'));
}

// In 16-bit Windows, setting up a local heap leaves the data segment locked. A heap size of 0
// means no heap was set up, so there is no lock to release.
TEST(StartUpSteps, DataSegmentIsUnlockedOnlyWithALocalHeap) {
    for (std::uint16_t heap : {0, 1024}) {
        StartUpFake fake;
        auto lib = std::make_unique<LibraryState>();
        lib->platform = &fake;
        // Both fields start out nonzero, so the zeros expected afterwards show that LibraryInit
        // resets them.
        lib->enabled = 1;
        lib->negotiated_level = 3;
        EXPECT_EQ(LibraryInit(*lib, 1, 2, heap, "x"), 1);
        EXPECT_EQ(fake.unlocks, heap ? 1 : 0);
        EXPECT_EQ(lib->enabled, 0);
        EXPECT_EQ(lib->negotiated_level, 0);
    }
}

class BiosFake : public vidsyn_test::NullPlatform {
  public:
    BiosRegisters answer;
    BiosRegisters asked;
    void Int10(BiosRegisters& registers) override {
        // One record carries both the question and the answer, so the question has to be saved
        // before the answer overwrites it.
        asked = registers;
        registers = answer;
    }
};

TEST(ProbeBiosExtension, ComparesBothWordsWithTheSignature) {
    // Each failing row breaks the match differently: AX and DX both wrong, the words swapped, or
    // only DX right. 0x004F is the usual VESA success status, and it does not count as the
    // signature.
    const struct {
        std::uint16_t ax, dx;
        std::int16_t result;
    } cases[] = {{VIDSYN_SIGNATURE_LOW, VIDSYN_SIGNATURE_HIGH, 1},
                 {0x4F80, 0, 0},  // function not supported: AX unchanged
                 {VIDSYN_SIGNATURE_HIGH, VIDSYN_SIGNATURE_LOW, 0},
                 {0x004F, VIDSYN_SIGNATURE_HIGH, 0}};
    for (const auto& c : cases) {
        BiosFake fake;
        fake.answer.ax = c.ax;
        fake.answer.dx = c.dx;
        LibraryState lib;
        lib.platform = &fake;
        EXPECT_EQ(ProbeBiosExtension(lib), c.result);
        EXPECT_EQ(fake.asked.ax, 0x4F80);
        EXPECT_EQ(fake.asked.bx, 0);
    }
}

}  // namespace
