// SetPowerState: the driver's power state number becomes a phase of the card's register
// scripts; a mode with a line wider than its picture gets its line pitch back afterwards.
#include "vidsyn/hardware/line_pitch.h"
#include "vidsyn/hardware/power_phase.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/service/driver_services.h"
#include "vidsyn/service/info_services.h"

namespace vidsyn::service {

namespace {

constexpr std::uint16_t kNormalState = 0x8000;

// -> true with the phase code of a known state.
bool PhaseForState(std::uint16_t state, std::uint16_t& code) {
    switch (state) {
        case 0:
            code = hardware::kPhaseStreamsOff;
            return true;
        case 1:
            code = hardware::kPhaseColumn0;
            return true;
        case 2:
            code = hardware::kPhaseColumn1;
            return true;
        case 3:
            code = hardware::kPhaseColumn2;
            return true;
        case kNormalState:
            code = hardware::kPhaseModeSet;
            return true;
        default:
            return false;
    }
}

}  // namespace

// Which of the states 1 to 3 blanks the monitor or cuts its synchronisation is up to the
// card's register scripts; this service only picks the column.
std::int16_t SetPowerState(LibraryState& lib, std::uint16_t state, void*) {
    std::uint16_t code = 0;
    if (!PhaseForState(state, code)) return kServiceRefused;
    DisplayProfile& profile = ActiveProfile(lib);
    hardware::ApplyPowerPhase(lib, profile, code);
    const ModeRequest& mode = lib.current_mode;
    if (mode.virtual_width != mode.width) hardware::SetLinePitch(lib, profile, mode.virtual_width);
    return kServiceDone;
}

}  // namespace vidsyn::service
