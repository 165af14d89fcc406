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

// Puts the VGA controllers into fixed states and runs the short register sequences around a mode
// set. InitSequencer loads standard values and then the card file's lists, while the graphics and
// attribute resets write fixed tables. ConfigureTvOutput works in both directions: with a TV norm
// it sends the clock word, and with tv_norm 0 it stops after telling the aux bus device that there
// is no TV. LeaveEnhancedMode relies on this and clears tv_norm before the call.
constexpr std::uint16_t kLeaveSettleTicks = 50;  // about 57 ms

// One message is a start, the device's write address, a single data byte and a stop. Nothing is
// returned, so callers cannot tell whether the device answered.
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

void InitSequencer(LibraryState& lib, DisplayProfile& profile) {
    static constexpr std::uint8_t kStandard[][2] = {
        {kSr00Reset, 0x03},        {kSr01ClockingMode, 0x01}, {kSr02MapMask, 0x0F},
        {kSr03CharacterMap, 0x00}, {kSr04MemoryMode, 0x0E},   {kSr08Unlock, kSr08UnlockKey}};
    for (const auto& entry : kStandard) WriteSequencer(lib, entry[0], entry[1]);
    RunSequencerList(lib, profile, kRegdefSection);
    RunSequencerList(lib, profile, DepthSectionName(profile));
    RunSequencerList(lib, profile, ModeSectionName(profile));
}

void ResetGraphicsController(LibraryState& lib) {
    static constexpr std::uint8_t kReset[][2] = {
        {kGr00SetReset, 0x00},      {kGr01EnableSetReset, 0x00}, {kGr02ColourCompare, 0x00},
        {kGr03DataRotate, 0x00},    {kGr04ReadMapSelect, 0x00},  {kGr05Mode, 0x00},
        {kGr06Miscellaneous, 0x05}, {kGr07ColourDontCare, 0x0F}, {kGr08BitMask, 0xFF}};
    for (const auto& entry : kReset) WriteGraphics(lib, entry[0], entry[1]);
    sys::OutByte(lib, kGraphicsIndex, kGr00SetReset);  // the index rests at 0
}

void ResetAttributeController(LibraryState& lib) {
    sys::InByte(lib, kInputStatus1);  // the flip-flop now expects an index
    static constexpr std::uint8_t kPairs[][2] = {{kAr10ModeControl, 0x01},
                                                 {kAr11OverscanColour, 0x00},
                                                 {kAr12ColourPlaneEnable, 0x0F},
                                                 {kAr13HorizontalPanning, 0x00},
                                                 {kAr14ColourSelect, 0x00}};
    // One port takes index and data in turn, so an extra or missing access here would swap the
    // two. These indexes have bit 5 clear, which keeps the display off the palette until the final
    // write.
    for (const auto& pair : kPairs) {
        sys::OutByte(lib, kAttributePort, pair[0]);
        sys::OutByte(lib, kAttributePort, pair[1]);
    }
    // Palette address source bit of the index: the display gets its picture data back.
    sys::OutByte(lib, kAttributePort, kArPaletteAddressSource);
}

void ControlRegisterPulse(LibraryState& lib) {
    WriteMmio32(lib, kMmioControl, kControlPulseFirst);
    WriteMmio32(lib, kMmioControl, kControlPulseSecond);
}

void ConfigureTvOutput(LibraryState& lib, DisplayProfile& profile) {
    UnlockExtendedCrtc(lib);
    WriteSequencer(lib, kSr08Unlock, kSr08UnlockKey);
    WriteSequencer(lib, kSr0D, 0);
    WriteSequencer(lib, kSr09, 0);
    const bool aux_device = HasAuxBusDevice(profile.card_id);
    if (aux_device) {
        WriteSequencer(lib, kSr1C, kSr1CSetUp);
        WriteCrtc(lib, kCr5C, kCr5CBeforeTv);
        SendAuxBusMessage(lib, kAuxBusNoTv);
    }
    if (profile.tv_norm == 0) return;

    const std::uint32_t word = profile.tv_norm == 1 ? kPalClockWord : kNtscClockWord;
    for (std::uint16_t select = 0; select < 3; ++select) SendClockWord(lib, word, select);
    if (aux_device) {
        SendAuxBusMessage(lib, profile.tv_norm == 2 ? kAuxBusNtsc : kAuxBusOtherNorm);
        WriteCrtc(lib, kCr5C, kCr5CAfterTv);
    }
}

void LeaveEnhancedMode(LibraryState& lib, DisplayProfile& profile) {
    ScreenOff(lib);
    ModifyCrtcIndexedTwice(lib, kCr67, kCr67LowBits, kCr67LeavePattern);
    TimerDelay(lib, kLeaveSettleTicks);
    ModifyCrtcIndexedTwice(lib, kCr67, kCr67LowBits, 0);
    TimerDelay(lib, kLeaveSettleTicks);
    SetDacPixelMask(lib, kDacMaskShow);
    ApplyPowerPhase(lib, profile, kPhaseStreamsOff);
    profile.tv_norm = 0;
    ConfigureTvOutput(lib, profile);
    UnlockExtendedCrtc(lib);
}

}  // namespace vidsyn::hardware
