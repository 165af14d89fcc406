// Library start-up. The card is identified once, here; the monitor profile is filled from the
// card file and the monitor's registry entries, and the TV profile starts as its copy with
// the TV norm's monitor name and its own mode table. The video BIOS's answer to the vendor
// probe decides which of the two is active.
#include "vidsyn/service/library_init.h"

#include "vidsyn/config/card_identification.h"
#include "vidsyn/config/mode_table.h"
#include "vidsyn/config/monitor_detection.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/records/system_calls.h"
#include "vidsyn/service/service_table.h"

namespace vidsyn::service {

namespace {

constexpr std::uint16_t kDetectCardId = 4;
constexpr std::uint16_t kDetectDescription = 7;
constexpr std::uint16_t kBiosVendorProbe = 0x4F80;

// Asks the hardware-detection library for the card identifier and description. Without the
// library or its function the card stays unidentified.
void DetectCard(LibraryState& lib) {
    const HMODULE module = sys::LoadLibrary(lib, "tavkhw.dll");
    if (module <= kModuleLoadLimit) return;
    const FarProc detect = sys::GetProcAddress(lib, module, "hw_detect");
    if (!detect) {
        sys::FreeLibrary(lib, module);
        return;
    }
    lib.monitor_profile.card_id =
        static_cast<std::int16_t>(sys::CallHwDetect(lib, detect, kDetectCardId, 1, 0, 0, nullptr));
    sys::CallHwDetect(lib, detect, kDetectDescription, 1, 0, 0, lib.detect_text);
    lib.detect_text[kDetectTextSize - 1] = '\0';  // a description of 82 bytes or more is cut
    sys::FreeLibrary(lib, module);
    config::ValidateCardId(lib.monitor_profile);
}

void BuildTvProfile(LibraryState& lib) {
    DisplayProfile& tv = lib.tv_profile;
    if (lib.card_caps == 0) {
        tv.mode_count = 0;  // no TV output
        return;
    }
    tv = lib.monitor_profile;
    tv.tv_norm = config::ReadTvNorm(lib);
    config::ReadTvMonitorName(lib, tv, tv.monitor_name, kMonitorNameSize);
    config::BuildModeTable(lib, tv);
}

}  // namespace

std::int16_t LibraryInit(LibraryState& lib, std::uint16_t, std::uint16_t, std::uint16_t heap_size,
                         const char*) {
    if (heap_size != 0) sys::UnlockData(lib);
    lib.negotiated_level = 0;
    lib.enabled = 0;
    lib.own_level = 0;
    lib.monitor_profile.card_id = config::kNoCard;

    DetectCard(lib);
    if (lib.monitor_profile.card_id != config::kNoCard)
        config::PublishCardDescription(lib, lib.detect_text);
    config::ClassifyCard(lib, lib.monitor_profile);
    ClearModeTable(lib.monitor_profile);
    config::LoadCardConfig(lib, lib.monitor_profile);
    config::BuildModeTable(lib, lib.monitor_profile);
    BuildTvProfile(lib);

    InstallServices(lib);
    lib.tv_active = ProbeBiosExtension(lib) == 1;
    return 1;
}

std::int16_t ProbeBiosExtension(LibraryState& lib) {
    BiosRegisters registers;
    registers.ax = kBiosVendorProbe;
    registers.bx = 0;
    sys::Int10(lib, registers);
    return registers.ax == VIDSYN_SIGNATURE_LOW && registers.dx == VIDSYN_SIGNATURE_HIGH ? 1 : 0;
}

}  // namespace vidsyn::service
