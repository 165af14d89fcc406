// The mode programming sequence: the complete register programming of a mode set in the
// order the card needs it, the TV clock set-up at its end, and the way out of the
// accelerated modes.
#pragma once

#include <cstdint>

#include "vidsyn/records/forward_declarations.h"

namespace vidsyn::hardware {

// TV clock words for the serial clock synthesizer.
constexpr std::uint32_t kPalClockWord = 0x01A92A;
constexpr std::uint32_t kNtscClockWord = 0x05FD3F;
// Write address of the device on the aux bus of some cards, and the messages it is sent.
constexpr std::uint8_t kAuxBusDeviceAddress = 0x40;
constexpr std::uint8_t kAuxBusNoTv = 0xFF;       // sent before any TV norm is set up
constexpr std::uint8_t kAuxBusNtsc = 0x02;       // tv_norm 2
constexpr std::uint8_t kAuxBusOtherNorm = 0x00;  // any other TV norm

// True for the four cards with a device on the aux bus.
bool HasAuxBusDevice(std::int16_t card_id);

// Programs the profile's current mode. 0 when the whole sequence ran and the screen is on;
// 1 when it stopped early (a script section missing, or pll or dac_type unknown), with the
// DAC mask restored but the screen left dark.
std::int16_t ProgramMode(LibraryState& lib, DisplayProfile& profile);
// Register scripts around the CRT controller timing. 0 when all three script sections were
// present, otherwise 1; the timing registers are written in either case.
std::int16_t ApplyModeTiming(LibraryState& lib, DisplayProfile& profile);
void InitSequencer(LibraryState& lib, DisplayProfile& profile);
void ResetGraphicsController(LibraryState& lib);
void ResetAttributeController(LibraryState& lib);
// The control register (0x8504) <- 0x8000, then 0x4000.
void ControlRegisterPulse(LibraryState& lib);
void ConfigureTvOutput(LibraryState& lib, DisplayProfile& profile);
// Takes the card out of the accelerated modes; clears tv_norm. The screen stays off.
void LeaveEnhancedMode(LibraryState& lib, DisplayProfile& profile);

}  // namespace vidsyn::hardware
