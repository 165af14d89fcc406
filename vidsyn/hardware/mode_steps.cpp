// The steps of the mode sequence: sequencer, graphics and attribute controller resets, the
// control register pulse, the TV clock and aux bus set-up, and the leave sequence.
#include "vidsyn/hardware/aux_port.h"
#include "vidsyn/hardware/card_file_access.h"
#include "vidsyn/hardware/mode_programming.h"
#include "vidsyn/hardware/ports.h"
#include "vidsyn/hardware/power_phase.h"
#include "vidsyn/hardware/register_access.h"
#include "vidsyn/hardware/register_scripts.h"
#include "vidsyn/records/display_profile.h"
#include "vidsyn/records/system_calls.h"

namespace vidsyn::hardware {

namespace {

constexpr std::uint16_t kLeaveSettleTicks = 50;  // about 57 ms

void SendAuxBusMessage(LibraryState& lib, std::uint8_t byte) {
    AuxBusStart(lib);
    AuxBusSendByte(lib, kAuxBusDeviceAddress);
    AuxBusSendByte(lib, byte);
    AuxBusStop(lib);
}

}  // namespace

bool HasAuxBusDevice(std::int16_t card_id) {
    return card_id == 0x001A || card_id == 0x011A || card_id == 0x021B || card_id == 0x041B;
}

void InitSequencer(LibraryState& lib, config::DisplayProfile& profile) {
    static constexpr std::uint8_t kStandard[][2] = {{0x00, 0x03}, {0x01, 0x01},
                                                    {0x02, 0x0F}, {0x03, 0x00},
                                                    {0x04, 0x0E}, {kSr08Unlock, kSr08UnlockKey}};
    for (const auto& entry : kStandard) WriteSequencer(lib, entry[0], entry[1]);
    RunSequencerList(lib, profile, kRegdefSection);
    RunSequencerList(lib, profile, DepthSectionName(profile));
    RunSequencerList(lib, profile, ModeSectionName(profile));
}

void ResetGraphicsController(LibraryState& lib) {
    static constexpr std::uint8_t kValues[] = {0x00, 0x00, 0x00, 0x00, 0x00,
                                               0x00, 0x05, 0x0F, 0xFF};
    for (std::uint8_t index = 0; index < sizeof kValues; ++index)
        WriteGraphics(lib, index, kValues[index]);
    sys::OutByte(lib, kGraphicsIndex, 0x00);  // the index rests at 0
}

void ResetAttributeController(LibraryState& lib) {
    sys::InByte(lib, kInputStatus1);  // the flip-flop now expects an index
    static constexpr std::uint8_t kPairs[][2] = {
        {0x10, 0x01}, {0x11, 0x00}, {0x12, 0x0F}, {0x13, 0x00}, {0x14, 0x00}};
    for (const auto& pair : kPairs) {
        sys::OutByte(lib, kAttributePort, pair[0]);
        sys::OutByte(lib, kAttributePort, pair[1]);
    }
    // Palette address source bit of the index: the display gets its picture data back.
    sys::OutByte(lib, kAttributePort, 0x20);
}

void ControlRegisterPulse(LibraryState& lib) {
    WriteMmio32(lib, kMmioControl, 0x8000);
    WriteMmio32(lib, kMmioControl, 0x4000);
}

void ConfigureTvOutput(LibraryState& lib, config::DisplayProfile& profile) {
    UnlockExtendedCrtc(lib);
    WriteSequencer(lib, kSr08Unlock, kSr08UnlockKey);
    WriteSequencer(lib, kSr0D, 0x00);
    WriteSequencer(lib, kSr09, 0x00);
    const bool aux_device = HasAuxBusDevice(profile.card_id);
    if (aux_device) {
        WriteSequencer(lib, kSr1C, 0x02);
        WriteCrtc(lib, kCr5C, 0x00);
        SendAuxBusMessage(lib, 0xFF);
    }
    if (profile.tv_norm == 0) return;

    const std::uint32_t word = profile.tv_norm == 1 ? kPalClockWord : kNtscClockWord;
    for (std::uint16_t select = 0; select < 3; ++select) SendClockWord(lib, word, select);
    if (aux_device) {
        SendAuxBusMessage(lib, profile.tv_norm == 2 ? 0x02 : 0x00);
        WriteCrtc(lib, kCr5C, 0x03);
    }
}

void LeaveEnhancedMode(LibraryState& lib, config::DisplayProfile& profile) {
    ScreenOff(lib);
    ModifyCrtcIndexedTwice(lib, kCr67, 0x0F, 0x50);
    TimerDelay(lib, kLeaveSettleTicks);
    ModifyCrtcIndexedTwice(lib, kCr67, 0x0F, 0x00);
    TimerDelay(lib, kLeaveSettleTicks);
    SetDacPixelMask(lib, kDacMaskShow);
    ApplyPowerPhase(lib, profile, kPhaseStreamsOff);
    profile.tv_norm = 0;
    ConfigureTvOutput(lib, profile);
    UnlockExtendedCrtc(lib);
}

}  // namespace vidsyn::hardware
