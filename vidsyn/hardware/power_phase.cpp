// Switching the streams registers and running the power-phase columns.
#include "vidsyn/hardware/power_phase.h"

#include "vidsyn/hardware/card_file_access.h"
#include "vidsyn/hardware/ports.h"
#include "vidsyn/hardware/register_access.h"
#include "vidsyn/hardware/register_scripts.h"
#include "vidsyn/records/display_profile.h"

namespace vidsyn::hardware {

namespace {

constexpr std::uint16_t kStreamsKeySize = 128;

// The last of the three scopes that has a "streams" key decides; none means off.
void ReadStreamsSwitch(LibraryState& lib, config::DisplayProfile& profile) {
    profile.streams = 0;
    const char* scopes[] = {"regdef", DepthSectionName(profile), ModeSectionName(profile)};
    for (const char* scope : scopes) {
        if (ReadCardValue(lib, profile, scope, "streams", kStreamsKeySize) != 0)
            profile.streams =
                static_cast<std::uint16_t>(ParseFirstNumber(lib, ValueBuffer(lib), 0));
    }
}

void WriteStreamsRegister(LibraryState& lib, std::uint16_t offset, std::uint32_t value) {
    WriteMmio32(lib, offset, value);
    TimerDelay(lib, 1);
}

void SwitchStreamsOff(LibraryState& lib) {
    static constexpr std::uint16_t kCleared[] = {0x8180, 0x8184, 0x8194, 0x81A0, 0x81C0,
                                                 0x81C4, 0x81C8, 0x81CC, 0x81D0, 0x81D4,
                                                 0x81D8, 0x81DC, 0x81F0, 0x81F8, 0x81F4};
    for (std::uint16_t offset : kCleared) WriteStreamsRegister(lib, offset, 0);
    WriteStreamsRegister(lib, kMmioStreamsLast, 0xC000);
    WaitVerticalRetrace(lib);
    ModifyCrtcIndexedTwice(lib, kCr67, static_cast<std::uint8_t>(~kCr67StreamsOn), 0x00);
    WaitVerticalRetrace(lib);
}

// Pixel format of the streams, bits 24-31 of 0x8180; false for a depth without one.
bool StreamsPixelFormat(std::uint16_t bpp, std::uint32_t& format) {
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

void SwitchStreamsOn(LibraryState& lib, const config::DisplayProfile& profile) {
    WriteSequencer(lib, kSr1C, 0x02);
    TimerDelay(lib, 200);
    WaitVerticalRetrace(lib);
    ModifyCrtcIndexedTwice(lib, kCr67, 0xFF, kCr67StreamsOn);
    WaitVerticalRetrace(lib);

    const std::uint16_t width = profile.cur_width;
    const std::uint16_t height = profile.cur_height;
    std::uint32_t format = 0;
    if (StreamsPixelFormat(profile.cur_bpp, format)) WriteStreamsRegister(lib, 0x8180, format);
    WriteStreamsRegister(lib, 0x8184, 0);
    WriteStreamsRegister(lib, 0x8194, 0);
    WriteStreamsRegister(lib, 0x81A0, 1u << 24);
    WriteStreamsRegister(lib, 0x81C0, 0);
    WriteStreamsRegister(lib, 0x81C4, 0);
    const std::uint32_t line_bytes = static_cast<std::uint32_t>((profile.cur_bpp + 1) >> 3) * width;
    WriteStreamsRegister(lib, kMmioStreamsStride, line_bytes);
    WriteStreamsRegister(lib, 0x81CC, 0);
    WriteStreamsRegister(lib, 0x81D0, 0);
    WriteStreamsRegister(lib, 0x81D4, 0);
    WriteStreamsRegister(lib, 0x81D8, 1);
    WriteStreamsRegister(lib, 0x81DC, 1u << 30);
    WriteStreamsRegister(lib, 0x81F0, 0x00010001);
    WriteStreamsRegister(lib, 0x81F8, 0x00010001);
    const std::uint16_t last_column = static_cast<std::uint16_t>(width - 1);
    WriteStreamsRegister(lib, 0x81F4, (static_cast<std::uint32_t>(last_column) << 16) | height);
    WriteStreamsRegister(lib, 0x81FC, 0);
    WriteStreamsRegister(lib, kMmioStreamsLast, 0x6088);
}

}  // namespace

void ApplyPowerPhase(LibraryState& lib, config::DisplayProfile& profile, std::uint16_t code) {
    ModifyCrtcIndexedTwice(lib, kCr53, 0xDF, 0x18);  // memory-mapped registers reachable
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
