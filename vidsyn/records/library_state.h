// The library-state record: everything the library keeps for its lifetime, in one place.
//
// The exported C entries work on one global instance; tests build their own, each with its
// own platform. Every field starts as the library finds it when it is loaded: zero, unless a
// default member initializer says otherwise.
#pragma once

#include <cstdint>

#include "vidsyn/platform/platform.h"
#include "vidsyn/records/display_profile.h"
#include "vidsyn/records/profile_state.h"
#include "vidsyn/records/timing_params.h"
#include "vidsyn/vidsyn.h"

namespace vidsyn::profile {
class ProfileLookupObserver;
}

namespace vidsyn {

struct LibraryState;

// A driver service: (state, word argument, caller record or null) -> result code.
using ServiceFunction = std::int16_t (*)(LibraryState& lib, std::uint16_t argument, void* data);

constexpr int kStandardServices = 12;  // codes 0 .. 11
constexpr int kExtendedServices = 3;   // codes 0x1000 .. 0x1002
constexpr int kDetectTextSize = 82;
constexpr int kMaxNotifications = 10;

// Bits of LibraryState::mode_flags.
constexpr std::uint8_t kModeFlagZoomPossible = 0x01;      // bit 0: the mode can be zoomed
constexpr std::uint8_t kModeFlagMonitorModeSaved = 0x10;  // bit 4: saved_monitor_mode valid

struct NotifyEntry {
    std::uint16_t window = 0;
    std::uint16_t message = 0;
    std::uint16_t word_param = 0;
};

// Working state of an open picture-geometry adjustment.
struct AdjustmentState {
    TimingParams adjusted;
    TimingParams base;
    TimingScale scale;
    std::uint16_t h_total_max = 0;
    std::uint16_t h_total_min = 0;
    std::uint16_t v_total_max = 0;
    std::uint16_t v_total_min = 0;
};

struct LibraryState {
    PlatformLinks platform;  // the outside world; a null part reaches nothing
    // Told about each lookup of the profile reader; null: told to no one.
    profile::ProfileLookupObserver* lookup_observer = nullptr;

    ProfileEngineState profile;

    // Display profiles and the active one.
    DisplayProfile monitor_profile;
    DisplayProfile tv_profile;
    bool tv_active = false;  // the TV profile is the active profile

    // Driver service state.
    std::uint16_t enabled = 0;
    std::uint16_t own_level = 0;
    std::uint16_t negotiated_level = 0;
    std::uint16_t card_caps = 0;
    char detect_text[kDetectTextSize] = {};
    DriverResources resources = {};
    MemoryReservation reservation = {};
    std::uint16_t zoom_active = 0;
    std::uint16_t adjust_active = 0;
    ServiceFunction standard_services[kStandardServices] = {};
    ServiceFunction extended_services[kExtendedServices] = {};

    // Mode services.
    ModeRequest current_mode = {};
    std::uint8_t mode_flags = 0;  // bit 0: zoom possible; bit 4: saved_monitor_mode valid
    std::uint16_t depth24_reinit = 0;
    char last_monitor_name[kMonitorNameSize] = {};
    ModeRequest saved_monitor_mode = {};

    // Monitor detection: the Configuration Manager's entry point, looked up once.
    std::uint32_t config_manager_entry = 0;
    bool config_manager_looked_up = false;

    // Change notifications.
    NotifyEntry notify[kMaxNotifications] = {};
    std::uint16_t notify_count = 0;
    FarProc post_message = 0;  // USER's "PostMessage", looked up at the first notification

    // Picture-geometry adjustment.
    AdjustmentState adjustment;
};

inline DisplayProfile& ActiveProfile(LibraryState& lib) {
    return lib.tv_active ? lib.tv_profile : lib.monitor_profile;
}

// The selector of the card's memory-mapped register window, as the driver handed it over.
inline std::uint16_t MmioSelector(const LibraryState& lib) {
    return lib.resources.mmio_selector;
}

}  // namespace vidsyn
