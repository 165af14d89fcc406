// The mode programming sequence: the order of the steps and the points where it stops.
#include "vidsyn/hardware/mode_programming.h"

#include "vidsyn/config/timing_reader.h"
#include "vidsyn/hardware/card_file_access.h"
#include "vidsyn/hardware/clock_dac.h"
#include "vidsyn/hardware/crtc_registers.h"
#include "vidsyn/hardware/line_pitch.h"
#include "vidsyn/hardware/ports.h"
#include "vidsyn/hardware/power_phase.h"
#include "vidsyn/hardware/register_access.h"
#include "vidsyn/hardware/register_scripts.h"
#include "vidsyn/records/display_profile.h"

namespace vidsyn::hardware {

namespace {

constexpr std::uint16_t kBlankSettleTicks = 50;  // about 57 ms

// Stops a mode set early: the picture comes back from the DAC mask, but the sequencer's
// screen-off bit stays set.
std::int16_t StopModeSet(LibraryState& lib) {
    SetDacPixelMask(lib, kDacMaskShow);
    return 1;
}

}  // namespace

std::int16_t ProgramMode(LibraryState& lib, DisplayProfile& profile) {
    UnlockCrtcTiming(lib);
    SetDacPixelMask(lib, kDacMaskBlank);
    TimerDelay(lib, kBlankSettleTicks);
    InitSequencer(lib, profile);
    ScreenOff(lib);
    ResetGraphicsController(lib);
    ResetAttributeController(lib);
    EnableMmioRegisters(lib);
    ControlRegisterPulse(lib);
    ApplyPowerPhase(lib, profile, kPhaseModeSet);
    if (ApplyModeTiming(lib, profile) != 0) return StopModeSet(lib);
    SetLinePitch(lib, profile, profile.cur_width);
    if (ProgramPixelClock(lib, profile) != 0) return StopModeSet(lib);
    if (ProgramDac(lib, profile) != 0) return StopModeSet(lib);
    SetDacPixelMask(lib, kDacMaskShow);
    ProgramMemoryClock(lib, profile);  // without a value the memory clock stays as it was
    ConfigureTvOutput(lib, profile);
    ScreenOn(lib);
    return 0;
}

std::int16_t ApplyModeTiming(LibraryState& lib, DisplayProfile& profile) {
    std::int16_t result = RunRegisterScript(lib, profile, kRegdefSection);
    result |= RunRegisterScript(lib, profile, DepthSectionName(profile));

    TimingParams adjusted;
    TimingParams base;
    TimingScale scale;
    config::ReadAdjustedTiming(lib, profile, adjusted, base, scale);
    // A timing outside the monitor's limits is not programmed; the base timing is.
    if (config::CheckFrequencyLimits(lib, profile, adjusted) != config::kWithinLimits)
        adjusted = base;
    SetSyncPolarity(lib, adjusted);
    CrtcRegisterSet registers;
    ComputeCrtcRegisters(adjusted, registers, scale);
    WriteCrtcRegisters(lib, registers);

    result |= RunRegisterScript(lib, profile, ModeSectionName(profile));
    return result;
}

}  // namespace vidsyn::hardware
