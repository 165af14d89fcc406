// Enable: the driver's first call, which starts the conversation, and the DriverInfo record
// it fills from the active profile.
#include "vidsyn/config/card_identification.h"
#include "vidsyn/config/mode_table.h"
#include "vidsyn/hardware/ports.h"
#include "vidsyn/hardware/register_access.h"
#include "vidsyn/records/caller_records.h"
#include "vidsyn/records/display_profile.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/service/driver_services.h"

namespace vidsyn::service {

namespace {

constexpr std::uint16_t kLevelBase = 0x1000;
// DriverInfo's count: the caller's room in words after the count, and what is written back.
constexpr std::uint16_t kBasicGroupWords = 5;
constexpr std::uint16_t kChipGroupWords = 13;

constexpr std::uint16_t kDepth15Bit = 0x0100;
constexpr std::uint16_t kDepth24Bit = 0x0200;

std::uint16_t SmallerLevel(std::uint16_t a, std::uint16_t b) {
    return a < b ? a : b;
}

std::uint16_t DepthMask(const DisplayProfile& profile) {
    const int rows = ModeRowCount(profile);
    std::uint16_t mask = 0;
    for (int i = 0; i < rows; ++i) {
        std::uint16_t bpp = profile.modes[i].bpp;
        if (bpp == 15)
            mask |= kDepth15Bit;
        else if (bpp == 24)
            mask |= kDepth24Bit;
        else
            mask |= bpp;
    }
    return mask;
}

// The chip identification registers CR2D to CR30, read from the highest down, as one value
// with CR2D in the low byte.
std::uint32_t ChipIdentification(LibraryState& lib) {
    std::uint32_t id = 0;
    for (std::uint8_t index = hardware::kCr30ChipIdLast; index >= hardware::kCr2DChipIdFirst;
         --index)
        id = (id << 8) | hardware::ReadCrtc(lib, index);
    return id;
}

void FillDriverInfo(LibraryState& lib, DriverInfo& info) {
    const DisplayProfile& profile = ActiveProfile(lib);
    std::uint16_t room = info.count;
    std::uint16_t written = 1;
    if (room >= kBasicGroupWords) {
        info.identified = profile.card_id != config::kNoCard ? 1 : 0;
        info.card_memory = profile.card_memory;
        info.depth_mask = DepthMask(profile);
        info.one = 1;
        written += 4;
    }
    if (room >= kChipGroupWords) {
        info.card_id = static_cast<std::uint16_t>(profile.card_id);
        info.zero = 0;
        info.chip_id = ChipIdentification(lib);
        info.pll = profile.pll;
        info.dac_type = profile.dac_type;
        written += 8;
    }
    info.count = written;
}

}  // namespace

std::int16_t Enable(LibraryState& lib, std::uint16_t level, void* info) {
    if (lib.enabled == 0) {
        lib.negotiated_level = SmallerLevel(level, 0);
        config::BuildModeTable(lib, ActiveProfile(lib));
        lib.mode_flags = 0;
        lib.zoom_active = 0;
        lib.adjust_active = 0;
        lib.enabled = 1;
    }
    if (info != nullptr) {
        // The caller's record is copied in and out whole, as far as the caller said it has
        // room: the count word first, then only the groups that were filled.
        DriverInfo record;
        record.count = RecordCount(info);
        FillDriverInfo(lib, record);
        std::size_t bytes = record.count == 1 ? 2 : record.count == 5 ? 12 : sizeof(DriverInfo);
        CopyRecordOut(record, info, bytes);
    }
    lib.negotiated_level = SmallerLevel(level, lib.own_level);
    return static_cast<std::int16_t>(kLevelBase + (lib.negotiated_level & 0x0F));
}

}  // namespace vidsyn::service
