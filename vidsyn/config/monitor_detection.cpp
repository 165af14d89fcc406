// Monitor detection through the display device, the Configuration Manager and the registry.
//
// The monitor's registry entry gives its description (taken as its name), its driver key and,
// under the driver's class key, its largest resolution and that resolution's frequency range.
// A monitor that MONITOR.INI knows by its description keeps it as its name; any other gets a
// generic name from its highest horizontal frequency, for which MONITOR.INI holds a section.
#include "vidsyn/config/monitor_detection.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "vidsyn/config/registry_text.h"
#include "vidsyn/profile/profile_locations.h"
#include "vidsyn/profile/profile_reader.h"
#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/records/display_profile.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/records/system_calls.h"

namespace vidsyn::config {

const char kUnknownMonitorName[] = "UNKNOWN monitor";
const char kClassKeyPrefix[] = "System\\CurrentControlSet\\Services\\class\\";

namespace {

constexpr char kEnumKeyPrefix[] = "ENUM\\";
constexpr std::uint16_t kClassPathLimit = 128;  // class key paths hold at most 127 bytes
constexpr std::uint16_t kFrequencyClasses[] = {38, 48, 58, 64, 71, 78, 82, 85, 93, 100, 107};

std::uint16_t Saturate16(std::int64_t value) {
    if (value < 0) return 0;
    return value > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(value);
}

std::int16_t NameUnknown(DisplayProfile& profile) {
    profile::CopyText(profile.monitor_name, kUnknownMonitorName, kMonitorNameSize);
    return 1;
}

// What the monitor's registry entries say about it.
struct MonitorEntries {
    bool interlaced = false;
    char driver[kRegistryValueSize] = {};
    char max_resolution[kRegistryValueSize] = {};
};

// Opens the monitor's ENUM key, when the display device reports a valid monitor.
bool OpenMonitorKey(LibraryState& lib, HKEY* key) {
    DisplayInfo info;
    if (GetDisplayInfo(lib, info) != 0 || (info.flags & kMonitorInfoNotValid)) return false;
    char device_id[kDeviceIdSize];
    if (GetDeviceId(lib, info.monitor_devnode, device_id, sizeof device_id) != 0) return false;
    return OpenJoinedKey(lib, kEnumKeyPrefix, device_id, kKeyPathSize, key);
}

// Reads the description into monitor_name and the driver key, then the largest resolution
// from the driver's class key. Returns false when the monitor's ENUM key cannot be opened.
bool ReadMonitorEntries(LibraryState& lib, DisplayProfile& profile, MonitorEntries& entries) {
    HKEY key = 0;
    if (!OpenMonitorKey(lib, &key)) return false;
    // A description that is missing or longer than the name's 39 bytes leaves the name
    // empty, so that the monitor is named by its frequency rather than keeping the name of
    // a monitor detected before.
    if (!QueryTextValue(lib, key, "DeviceDesc", profile.monitor_name, kMonitorNameSize))
        profile.monitor_name[0] = '\0';
    // A description ending in the word "interlaced" marks an interlaced monitor.
    entries.interlaced =
        profile::FindName("interlaced", profile.monitor_name, kMonitorNameSize) != nullptr;
    QueryTextValue(lib, key, "Driver", entries.driver, kRegistryValueSize);
    sys::RegCloseKey(lib, key);
    if (OpenJoinedKey(lib, kClassKeyPrefix, entries.driver, kClassPathLimit, &key)) {
        QueryTextValue(lib, key, "MaxResolution", entries.max_resolution, kRegistryValueSize);
        sys::RegCloseKey(lib, key);
    }
    return true;
}

// The horizontal range's upper end of "Mode1" in kHz, or 0 when it is not given.
std::uint32_t Mode1HighestKhz(LibraryState& lib, const MonitorEntries& entries) {
    char modes_key[kClassPathLimit];
    if (!JoinKeyPath(modes_key, sizeof modes_key, kClassKeyPrefix, entries.driver)) return 0;
    char prefix[kClassPathLimit];
    if (!JoinKeyPath(prefix, sizeof prefix, modes_key, "\\Modes\\")) return 0;
    HKEY key = 0;
    if (!OpenJoinedKey(lib, prefix, entries.max_resolution, kClassPathLimit, &key)) return 0;
    char mode1[kRegistryValueSize];
    const bool read = QueryTextValue(lib, key, "Mode1", mode1, sizeof mode1);
    sys::RegCloseKey(lib, key);
    if (!read) return 0;
    // "30-64,50-100,+,+": the number after the first "-", unless a "," comes first.
    const char* mark = std::strpbrk(mode1, "-,");
    const char* number = (mark && *mark == '-') ? mark + 1 : mode1;
    auto khz = static_cast<std::uint32_t>(profile::ParseNumber(lib, number, 0));
    if (khz > 1000) khz /= 1000;  // written in Hz, or with a decimal point
    return khz;
}

}  // namespace

std::int16_t DetectMonitor(LibraryState& lib, DisplayProfile& profile) {
    profile.max_width = kUndetectedLimit;
    profile.max_height = kUndetectedLimit;
    MonitorEntries entries;
    if (!ReadMonitorEntries(lib, profile, entries)) return NameUnknown(profile);

    const std::int32_t x = profile::ParseNumber(lib, entries.max_resolution, 0);
    const char* comma = std::strchr(entries.max_resolution, ',');
    std::int32_t y = comma ? profile::ParseNumber(lib, comma + 1, 0) : 0;
    if (x >= 640) profile.max_width = Saturate16(x);
    if (y >= 480)
        profile.max_height = Saturate16(y);
    else
        y = 480;

    if (MonitorKnown(lib, profile)) return 0;
    if (x == 0) return NameUnknown(profile);

    std::uint32_t khz = Mode1HighestKhz(lib, entries);
    if (khz == 0) {
        // Estimate from the largest height: about 12 lines per kHz, 13 from 1024 lines on.
        khz = static_cast<std::uint32_t>(y < 1024 ? y / 12 : y / 13);
        if (entries.interlaced) khz /= 2;
    }
    NameMonitorByFrequency(profile, Saturate16(khz));
    return 0;
}

void NameMonitorByFrequency(DisplayProfile& profile, std::uint16_t khz) {
    std::uint16_t class_khz = kFrequencyClasses[std::size(kFrequencyClasses) - 1];
    for (std::size_t i = 0; i < std::size(kFrequencyClasses); ++i) {
        if (kFrequencyClasses[i] < khz) continue;
        if (i == 0) {
            profile::CopyText(profile.monitor_name, "31kHz VESA monitor", kMonitorNameSize);
            return;
        }
        class_khz = kFrequencyClasses[i - 1];
        break;
    }
    std::snprintf(profile.monitor_name, kMonitorNameSize, "%ukHz multi frequency monitor",
                  static_cast<unsigned>(class_khz));
}

std::int16_t MonitorKnown(LibraryState& lib, DisplayProfile& profile) {
    char monitor_id[5];
    const char* path =
        profile::ProfileFilePath(lib, profile, profile::ProfileFile::kMonitorFile, nullptr);
    return profile::ProfileGetString(lib, profile.monitor_name, "monitor_id", "", monitor_id,
                                     sizeof monitor_id, path) > 0
               ? 1
               : 0;
}

std::uint16_t ReadTvNorm(LibraryState& lib) {
    HKEY key = 0;
    if (sys::RegOpenKey(lib, HKEY_LOCAL_MACHINE, "hardware\\tavk", &key) != ERROR_SUCCESS) return 1;
    char text[kRegistryValueSize];
    std::uint16_t norm = 1;
    if (QueryTextValue(lib, key, "TVNorm", text, sizeof text))
        norm = static_cast<std::uint16_t>(profile::ParseNumber(lib, text, 0));
    sys::RegCloseKey(lib, key);
    return norm;
}

void PublishCardDescription(LibraryState& lib, const char* text) {
    DisplayInfo info;
    if (GetDisplayInfo(lib, info) != 0) return;
    char device_id[kDeviceIdSize];
    if (GetDeviceId(lib, info.adapter_devnode, device_id, sizeof device_id) != 0) return;
    HKEY key = 0;
    if (!OpenJoinedKey(lib, kEnumKeyPrefix, device_id, kKeyPathSize, &key)) return;
    char driver[kAdapterDriverSize];
    const bool have_driver = QueryTextValue(lib, key, "Driver", driver, sizeof driver);
    SetTextValue(lib, key, "DeviceDesc", text);
    sys::RegCloseKey(lib, key);
    if (!have_driver) return;
    if (!OpenJoinedKey(lib, kClassKeyPrefix, driver, kKeyPathSize, &key)) return;
    SetTextValue(lib, key, "DriverDesc", text);
    sys::RegCloseKey(lib, key);
}

std::int16_t GetDisplayInfo(LibraryState& lib, DisplayInfo& record) {
    const std::uint32_t entry = sys::GetVxdEntryPoint(lib, kVxdDisplay);
    if (entry == 0) return 1;
    record = DisplayInfo{};
    VxdRegisters registers;
    registers.eax = VDD_GET_DISPLAY_CONFIG;
    registers.ebx = sys::GetCurrentVmId(lib);
    registers.ecx = sizeof record;
    registers.es_di = &record;
    sys::CallVxd(lib, entry, registers);
    return 0;
}

std::int16_t GetDeviceId(LibraryState& lib, std::uint32_t devnode, char* buffer,
                         std::uint16_t size) {
    if (!lib.config_manager_looked_up) {
        lib.config_manager_entry = sys::GetVxdEntryPoint(lib, kVxdConfigManager);
        lib.config_manager_looked_up = true;
    }
    if (lib.config_manager_entry == 0 || size == 0) return 1;
    buffer[0] = '\0';
    const std::uint16_t result = sys::CallConfigManager(lib, lib.config_manager_entry,
                                                        CM_GET_DEVICE_ID, devnode, buffer, size, 0);
    buffer[size - 1] = '\0';
    return result == 0 ? 0 : 1;
}

}  // namespace vidsyn::config
