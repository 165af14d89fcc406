// The service entry: which service answers each code after start-up, the codes that have no
// service, and the exported VIDSYN entry on the global library state.
#include "vidsyn/service/service_table.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/null_platform.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/service/driver_services.h"
#include "vidsyn/service/info_services.h"
#include "vidsyn/service/library.h"
#include "vidsyn/service/library_init.h"
#include "vidsyn/vidsyn.h"

namespace {

using namespace vidsyn;
using namespace vidsyn::service;

// Codes 9 and 10 differ from 12 although a caller gets -1 from each: the first two have a table
// entry, NotSupported, while 12 has none.
struct CodeCase {
    std::uint16_t code;
    ServiceFunction service;  // null: no table entry, the code answers -1 without a call
};

// Every code of the entry, and the codes on either side of both tables.
const CodeCase kCodes[] = {
    {0, GetLastService},   {1, Enable},       {2, SetResources},  {3, ReserveMemory},
    {4, GetInfo},          {5, FindMode},     {6, SetMode},       {7, LeaveMode},
    {8, RestoreMode},      {9, NotSupported}, {10, NotSupported}, {11, SetPowerState},
    {12, nullptr},         {0x0FFF, nullptr}, {0x1000, Zoom},     {0x1001, SelectOutput},
    {0x1002, GetModeName}, {0x1003, nullptr}, {0xFFFF, nullptr},
};

// Standard codes index their table directly and extended codes count from 0x1000, so 0x1002 reads
// extended entry 2. The bounds are checked before the index is used; codes between and beyond the
// tables give null.
ServiceFunction InstalledService(const LibraryState& lib, std::uint16_t code) {
    if (code < kStandardServices) return lib.standard_services[code];
    if (code >= 0x1000 && code < 0x1000 + kExtendedServices)
        return lib.extended_services[code - 0x1000];
    return nullptr;
}

// Starts the library without enabling it, so the tests see the state between LibraryInit and
// Enable. The platform is declared before the library that points to it and is therefore destroyed
// after it.
class StartedLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        // LibraryInit is given no platform of its own, so the pointer is set first.
        lib.platform = &platform;
        LibraryInit(lib, 0, 0, kLocalHeapSize, nullptr);
    }
    vidsyn_test::NullPlatform platform;
    LibraryState lib;
};

TEST_F(StartedLibrary, EveryCodeReachesItsService) {
    for (const CodeCase& c : kCodes) {
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << c.code);
        // Compares the installed function pointers without calling them, so no service needs a
        // valid record here.
        EXPECT_EQ(InstalledService(lib, c.code), c.service);
    }
}

TEST_F(StartedLibrary, CodesWithoutServiceAnswerMinusOneAndTouchNothing) {
    // 9 and 10 reach NotSupported through the table; the remaining codes are turned away before
    // any service is called.
    for (std::uint16_t code : {9, 10, 12, 0x0FFF, 0x1003, 0xFFFF}) {
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << code);
        DriverResources record;
        // The filler is not zero. If one of these codes reached SetResources by mistake, the
        // selector checked below would no longer be 0.
        std::memset(&record, 0xCC, sizeof record);
        EXPECT_EQ(Dispatch(lib, code, 0, &record), -1);
        EXPECT_EQ(lib.resources.mmio_selector, 0);
    }
}

TEST_F(StartedLibrary, InformationCodesAnswerThroughTheEntry) {
    // Code 0 takes neither the parameter nor a record: 0x1234 and null change nothing, and the
    // answer is 11, the highest code of the standard table.
    EXPECT_EQ(Dispatch(lib, 0, 0x1234, nullptr), 11);
    DriverResources resources = {};
    resources.mmio_selector = 0x00A7;
    EXPECT_EQ(Dispatch(lib, 2, 0, &resources), 0);
    EXPECT_EQ(MmioSelector(lib), 0x00A7);
    MemoryReservation reservation = {0, 16, 65536};
    EXPECT_EQ(Dispatch(lib, 3, 0, &reservation), 0);
    EXPECT_EQ(lib.reservation.extra_lines, 16);
    LibraryInfo info = {};
    EXPECT_EQ(Dispatch(lib, 4, 0, &info), -1);  // not enabled yet
    // The version is written even though the call answers -1, so a caller can read it before the
    // driver is enabled.
    EXPECT_EQ(info.interface_version, 0x0100);
}

TEST(ServiceTable, EntryBeforeStartUpAnswersMinusOne) {
    // LibraryInit is left out on purpose: the tables are still empty, so even code 0, which
    // answers 11 after start-up, gives -1 here.
    LibraryState lib;
    for (const CodeCase& c : kCodes) EXPECT_EQ(Dispatch(lib, c.code, 0, nullptr), -1);
}

// VIDSYN takes no library argument and works on one global state, so this test has to load that
// state itself before its first call.
TEST(ExportedEntry, WorksOnTheGlobalLibrary) {
    vidsyn_test::NullPlatform platform;
    EXPECT_EQ(LoadGlobalLibrary(&platform), 1);
    EXPECT_EQ(GlobalLibrary().platform, &platform);
    // The answer 11 shows that loading also installed the service tables, since an entry without
    // them would give -1.
    EXPECT_EQ(VIDSYN(VIDSYN_GET_LAST_SERVICE, 0, nullptr), 11);
    EXPECT_EQ(VIDSYN(9, 0, nullptr), -1);
    DriverResources resources = {};
    resources.mmio_selector = 0x0042;
    EXPECT_EQ(VIDSYN(VIDSYN_SET_RESOURCES, 0, &resources), 0);
    EXPECT_EQ(MmioSelector(GlobalLibrary()), 0x0042);
    // Loading again starts from a fresh state.
    LoadGlobalLibrary(&platform);
    // The selector 0x0042 from above must be gone, so loading replaces the old state instead of
    // adding to it.
    EXPECT_EQ(MmioSelector(GlobalLibrary()), 0);
}

}  // namespace
