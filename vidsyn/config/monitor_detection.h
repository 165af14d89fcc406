// Monitor detection on Windows 95: the monitor's name and resolution limits from the display
// device, the Configuration Manager and the registry, with a generic name by horizontal
// frequency as the fall-back; the TV norm; and the card description in the registry.
#pragma once

#include <cstdint>

#include "vidsyn/records/forward_declarations.h"

namespace vidsyn::config {

// The display device's configuration record. Only the fields below are relied on.
#pragma pack(push, 1)
struct DisplayInfo {
    std::uint16_t size = 50;  // set to 50 before the query
    std::uint16_t flags = 0;  // bit 7: the monitor information is not valid
    std::uint32_t adapter_devnode = 0;
    std::uint8_t unused[36] = {};
    std::uint32_t monitor_devnode = 0;
    std::uint8_t tail[2] = {};
};
#pragma pack(pop)
static_assert(sizeof(DisplayInfo) == 50, "DISPLAYINFO is 50 bytes");

constexpr std::uint16_t kMonitorInfoNotValid = 0x0080;
constexpr std::uint16_t kUndetectedLimit = 2048;  // limits of a monitor not (yet) identified
constexpr int kDeviceIdSize = 194;
constexpr int kRegistryValueSize = 120;
constexpr int kAdapterDriverSize = 214;

extern const char kUnknownMonitorName[];  // "UNKNOWN monitor"
extern const char kClassKeyPrefix[];      // "System\CurrentControlSet\Services\class\"

// -> 0 when monitor_name holds a known or generic name, 1 for "UNKNOWN monitor". Sets
// monitor_name, max_width and max_height.
std::int16_t DetectMonitor(LibraryState& lib, DisplayProfile& profile);
// Sets monitor_name to the generic class name for a highest horizontal frequency in kHz.
void NameMonitorByFrequency(DisplayProfile& profile, std::uint16_t khz);
// -> 1 when MONITOR.INI has a non-empty "monitor_id" in the section monitor_name, else 0.
std::int16_t MonitorKnown(LibraryState& lib, DisplayProfile& profile);
// -> the TV norm in the registry (1 PAL, 2 NTSC); 1 when it cannot be read.
std::uint16_t ReadTvNorm(LibraryState& lib);
// Writes text as the display adapter's "DeviceDesc" and "DriverDesc".
void PublishCardDescription(LibraryState& lib, const char* text);
// -> 0 when the display device filled record, 1 when it offers no entry point.
std::int16_t GetDisplayInfo(LibraryState& lib, DisplayInfo& record);
// -> 0 with the device identifier of devnode in buffer; non-zero on failure.
std::int16_t GetDeviceId(LibraryState& lib, std::uint32_t devnode, char* buffer,
                         std::uint16_t size);

}  // namespace vidsyn::config
