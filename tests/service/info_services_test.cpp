// The information services: the records they copy and fill, byte for byte.
#include "vidsyn/service/info_services.h"

#include <gtest/gtest.h>

#include <cstring>

#include "vidsyn/records/library_state.h"
#include "vidsyn/vidsyn.h"

namespace {

using namespace vidsyn;
using namespace vidsyn::service;

// A caller buffer a few bytes longer than the record, filled with a sentinel byte, so that a
// copy or fill of the wrong length shows.
struct Buffer {
    std::uint8_t bytes[24];
    explicit Buffer(std::uint8_t fill) { std::memset(bytes, fill, sizeof bytes); }
};

TEST(SetResources, CopiesSixteenBytesAndReplacesTheRecordWhole) {
    LibraryState lib;
    EXPECT_EQ(MmioSelector(lib), 0);  // before the driver hands anything over
    Buffer first(0x11);
    first.bytes[8] = 0x34;
    first.bytes[9] = 0x12;
    EXPECT_EQ(SetResources(lib, 0, first.bytes), 0);
    EXPECT_EQ(MmioSelector(lib), 0x1234);
    EXPECT_EQ(std::memcmp(&lib.resources, first.bytes, 16), 0);

    Buffer second(0x22);
    EXPECT_EQ(SetResources(lib, 0, second.bytes), 0);
    EXPECT_EQ(std::memcmp(&lib.resources, second.bytes, 16), 0);
    EXPECT_EQ(MmioSelector(lib), 0x2222);
}

TEST(ReserveMemory, CopiesEightBytesAndReplacesTheRecordWhole) {
    LibraryState lib;
    Buffer first(0x11);
    EXPECT_EQ(ReserveMemory(lib, 0, first.bytes), 0);
    EXPECT_EQ(std::memcmp(&lib.reservation, first.bytes, 8), 0);
    Buffer second(0x00);
    second.bytes[2] = 8;     // extra lines
    second.bytes[6] = 0x01;  // reserved bytes 0x00010000
    EXPECT_EQ(ReserveMemory(lib, 0, second.bytes), 0);
    EXPECT_EQ(lib.reservation.extra_lines, 8);
    EXPECT_EQ(lib.reservation.reserved_bytes, 0x00010000u);
}

TEST(GetInfo, FillsTheWholeRecordBeforeAndAfterEnable) {
    const std::uint8_t expected[12] = {'V',  'S',  'Y',  'N',  0x00, 0x01,
                                       0x00, 0x10, 0x00, 0x10, 0x02, 0x10};
    for (std::uint16_t enabled : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "enabled " << enabled);
        LibraryState lib;
        lib.enabled = enabled;
        lib.negotiated_level = 5;  // asked for by the driver; the library offers level 0
        Buffer record(0xCC);
        EXPECT_EQ(GetInfo(lib, 0, record.bytes), enabled ? 0 : -1);
        EXPECT_EQ(std::memcmp(record.bytes, expected, sizeof expected), 0);
        EXPECT_EQ(record.bytes[12], 0xCC);  // nothing written past the record
        EXPECT_EQ(lib.negotiated_level, 0);
    }
}

TEST(InfoServices, NullRecordIsRefusedAndChangesNothing) {
    LibraryState lib;
    lib.resources.mmio_selector = 7;
    EXPECT_EQ(SetResources(lib, 0, nullptr), 2);
    EXPECT_EQ(ReserveMemory(lib, 0, nullptr), 2);
    EXPECT_EQ(GetInfo(lib, 0, nullptr), 2);
    EXPECT_EQ(lib.resources.mmio_selector, 7);
}

TEST(InfoServices, LastServiceAndNotSupportedIgnoreTheirArguments) {
    LibraryState lib;
    Buffer record(0xCC);
    EXPECT_EQ(GetLastService(lib, 0xFFFF, record.bytes), 11);
    EXPECT_EQ(NotSupported(lib, 0xFFFF, record.bytes), -1);
    EXPECT_EQ(record.bytes[0], 0xCC);
}

}  // namespace
