// Scan-line pitch programming.
#include "vidsyn/hardware/line_pitch.h"

#include "vidsyn/hardware/ports.h"
#include "vidsyn/hardware/register_access.h"
#include "vidsyn/records/display_profile.h"

namespace vidsyn::hardware {

namespace {

constexpr std::uint16_t kEngineStrides[] = {kMmioEngineStride0, kMmioEngineStride1,
                                            kMmioEngineStride2};

// The CRT controller offset for a line of pixels at bpp bits per pixel.
std::uint16_t OffsetValue(std::uint16_t pixels, std::uint16_t bpp) {
    // The offset counts units of 8 bytes: 1024 pixels give 128 at 8 bpp and 512 at 32 bpp.
    switch (bpp) {
        case 4:
            return pixels / 16;
        case 8:
            return pixels / 8;
        case 15:
        case 16:
            return pixels / 4;
        case 24:
            // Divides first, which rounds down to whole groups of 8 pixels: 1020 pixels give 127 *
            // 3 = 381.
            return static_cast<std::uint16_t>((pixels / 8) * 3);
        case 32:
            return pixels / 2;
        default:
            return pixels;
    }
}

}  // namespace

void SetLinePitch(LibraryState& lib, DisplayProfile& profile, std::uint16_t pixels) {
    profile.line_pitch = pixels;
    const std::uint16_t bytes_per_pixel = static_cast<std::uint16_t>((profile.cur_bpp + 1) / 8);
    const std::uint16_t bytes = static_cast<std::uint16_t>(pixels * bytes_per_pixel);
    for (std::uint16_t stride : kEngineStrides) WriteMmio32(lib, stride, bytes * 0x10001u);

    const std::uint16_t offset = OffsetValue(pixels, profile.cur_bpp);
    WriteCrtc(lib, kCr13Offset, static_cast<std::uint8_t>(offset & 0xFF));
    // Offset bits 8-9 -> CR51 bits 4-5.
    const std::uint8_t cr51 = ReadCrtc(lib, kCr51);
    const std::uint16_t offset_high = static_cast<std::uint16_t>(offset >> 8 << kCr51OffsetShift);
    WriteCrtc(
        lib, kCr51,
        static_cast<std::uint8_t>((offset_high & kCr51OffsetHigh) | (cr51 & ~kCr51OffsetHigh)));

    if ((ReadCrtc(lib, kCr67) & kCr67StreamsOn) == kCr67StreamsOn)
        WriteMmio32(lib, kMmioStreamsStride, bytes);
}

}  // namespace vidsyn::hardware
