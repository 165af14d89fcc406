// Switching the streams registers and running the power-phase columns.
#include "vidsyn/hardware/power_phase.h"

#include "vidsyn/hardware/card_file_access.h"
#include "vidsyn/hardware/ports.h"
#include "vidsyn/hardware/register_access.h"
#include "vidsyn/hardware/register_scripts.h"
#include "vidsyn/records/display_profile.h"

namespace vidsyn::hardware {

namespace {

// Decides whether a mode uses the streams registers, switches them to match, and then runs one
// column of the phased scripts. ApplyPowerPhase is the entry point: it opens memory-mapped access,
// refreshes profile.streams from the card file, and compares the code and that switch with the
// state in CR67. The on and off paths mirror each other: switching on sets the CR67 bits before
// filling the registers, and switching off clears the registers before the bits.
constexpr std::uint16_t kStreamsKeySize = 128;

// The last of the three scopes that has a "streams" key decides; none means off.
void ReadStreamsSwitch(LibraryState& lib, DisplayProfile& profile) {
    profile.streams = 0;
    const char* scopes[] = {"regdef", DepthSectionName(profile), ModeSectionName(profile)};
    for (const char* scope : scopes) {
        if (ReadCardValue(lib, profile, scope, "streams", kStreamsKeySize) != 0)
            profile.streams =
                static_cast<std::uint16_t>(ParseFirstNumber(lib, ValueBuffer(lib), 0));
    }
}

// Each write is followed by one timer tick, about 1.14 ms, so the 16 writes of SwitchStreamsOff
// take at least 18 ms.
void WriteStreamsRegister(LibraryState& lib, std::uint16_t offset, std::uint32_t value) {
    WriteMmio32(lib, offset, value);
    TimerDelay(lib, 1);
}

void SwitchStreamsOff(LibraryState& lib) {
    static constexpr std::uint16_t kCleared[] = {
        kMmioStreamsFormat, kMmio8184,          kMmio8194, kMmio81A0, kMmio81C0,
        kMmio81C4,          kMmioStreamsStride, kMmio81CC, kMmio81D0, kMmio81D4,
        kMmio81D8,          kMmio81DC,          kMmio81F0, kMmio81F8, kMmioStreamsSize};
    for (std::uint16_t offset : kCleared) WriteStreamsRegister(lib, offset, 0);
    WriteStreamsRegister(lib, kMmioStreamsLast, kStreamsLastOff);
    // Waiting for retrace puts the CR67 change outside the visible part of the frame.
    WaitVerticalRetrace(lib);
    ModifyCrtcIndexedTwice(lib, kCr67, static_cast<std::uint8_t>(~kCr67StreamsOn), 0);
    WaitVerticalRetrace(lib);
}

// Pixel format of the streams, bits 24-31 of kMmioStreamsFormat; false for a depth without
// one.
bool StreamsPixelFormat(std::uint16_t bpp, std::uint32_t& format) {
    // The result is separate from the format because 0 is a real format, that of 8 bits per pixel.
    // On false, format is left untouched and the caller skips the register write.
    switch (bpp) {
        case 8:
            format = 0;
            return true;
        case 15:
            format = 3u << 24;
            return true;
        case 16:
            format = 5u << 24;
            return true;
        case 24:
            format = 6u << 24;
            return true;
        default:
            return false;
    }
}

void SwitchStreamsOn(LibraryState& lib, const DisplayProfile& profile) {
    WriteSequencer(lib, kSr1C, kSr1CSetUp);
    TimerDelay(lib, 200);
    WaitVerticalRetrace(lib);
    ModifyCrtcIndexedTwice(lib, kCr67, kKeepAllBits, kCr67StreamsOn);
    WaitVerticalRetrace(lib);

    const std::uint16_t width = profile.cur_width;
    const std::uint16_t height = profile.cur_height;
    std::uint32_t format = 0;
    if (StreamsPixelFormat(profile.cur_bpp, format))
        WriteStreamsRegister(lib, kMmioStreamsFormat, format);
    WriteStreamsRegister(lib, kMmio8184, 0);
    WriteStreamsRegister(lib, kMmio8194, 0);
    WriteStreamsRegister(lib, kMmio81A0, 1u << 24);
    WriteStreamsRegister(lib, kMmio81C0, 0);
    WriteStreamsRegister(lib, kMmio81C4, 0);
    const std::uint32_t line_bytes = static_cast<std::uint32_t>((profile.cur_bpp + 1) >> 3) * width;
    WriteStreamsRegister(lib, kMmioStreamsStride, line_bytes);
    WriteStreamsRegister(lib, kMmio81CC, 0);
    WriteStreamsRegister(lib, kMmio81D0, 0);
    WriteStreamsRegister(lib, kMmio81D4, 0);
    WriteStreamsRegister(lib, kMmio81D8, 1);
    WriteStreamsRegister(lib, kMmio81DC, 1u << 30);
    WriteStreamsRegister(lib, kMmio81F0, 0x00010001);  // 1 in each 16-bit half
    WriteStreamsRegister(lib, kMmio81F8, 0x00010001);
    const std::uint16_t last_column = static_cast<std::uint16_t>(width - 1);
    WriteStreamsRegister(lib, kMmioStreamsSize,
                         (static_cast<std::uint32_t>(last_column) << 16) | height);
    WriteStreamsRegister(lib, kMmio81FC, 0);
    WriteStreamsRegister(lib, kMmioStreamsLast, kStreamsLastOn);
}

}  // namespace

void ApplyPowerPhase(LibraryState& lib, DisplayProfile& profile, std::uint16_t code) {
    EnableMmioRegisters(lib);
    ReadStreamsSwitch(lib, profile);

    if (code == kPhaseStreamsOff || profile.streams == 0) {
        if (ReadCrtc(lib, kCr67) & kCr67StreamsOn) SwitchStreamsOff(lib);
    } else if (code == kPhaseModeSet) {
        SwitchStreamsOn(lib, profile);
    }

    switch (code) {
        case kPhaseModeSet:
        case kPhaseColumn0:
            RunPhasedScripts(lib, profile, 0);
            break;
        case kPhaseColumn1:
            RunPhasedScripts(lib, profile, 1);
            break;
        case kPhaseColumn2:
            RunPhasedScripts(lib, profile, 2);
            break;
        default:
            break;
    }
}

}  // namespace vidsyn::hardware
