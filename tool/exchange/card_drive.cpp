// The card's limits for a timing, worked out from what the library does with it: the CRT
// controller values are computed as a mode set computes them and read back as the card
// decodes them, so a value that does not fit its register's bits shows as a difference.
#include "tool/exchange/card_drive.h"

#include <cmath>
#include <cstdint>

#include "simpc/card_registers.h"
#include "simpc/crtc_timing.h"
#include "tool/exchange/exchange_text.h"
#include "vidsyn/hardware/clock_dac.h"
#include "vidsyn/hardware/crtc_registers.h"
#include "vidsyn/profile/profile_locations.h"
#include "vidsyn/profile/profile_reader.h"
#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/service/mode_services.h"

namespace vidsyn_tool {

namespace {

using vidsyn::profile::ProfileFile;

std::string CardValue(vidsyn::LibraryState& lib, vidsyn::DisplayProfile& p, const char* section,
                      const char* key) {
    char value[128];
    const char* path = vidsyn::profile::ProfileFilePath(lib, p, ProfileFile::kCardFile, nullptr);
    vidsyn::profile::ProfileGetString(lib, section, key, "", value, sizeof value, path);
    return value;
}

// The extra horizontal sync delay the card file gives the depth, as the library reads it.
int SyncDelay(vidsyn::LibraryState& lib, vidsyn::DisplayProfile& p, int bpp) {
    const std::string text = CardValue(
        lib, p, vidsyn::profile::PixelDepthName(static_cast<std::uint16_t>(bpp)), "H_SYNC_DELAY");
    return text.empty()
               ? 0
               : static_cast<std::int16_t>(vidsyn::profile::ParseNumber(lib, text.c_str(), 0));
}

bool FitsRecord(const display_standards::Timing& t) {
    for (const int v : {t.h_disp, t.h_fp, t.h_sync, t.h_bp, t.h_total, t.v_disp, t.v_fp, t.v_sync,
                        t.v_bp, t.v_total})
        if (v < 0 || v > 32767) return false;
    return true;
}

// What the CRT controller's registers cannot hold of the timing, or empty.
std::string CrtcMisfit(const display_standards::Timing& t, int delay) {
    vidsyn::TimingParams record;
    record.h_total = static_cast<std::int16_t>(t.h_total);
    record.h_disp = static_cast<std::int16_t>(t.h_disp);
    record.h_fp = static_cast<std::int16_t>(t.h_fp);
    record.h_sync = static_cast<std::int16_t>(t.h_sync);
    record.h_sync_delay = static_cast<std::int16_t>(delay);
    record.h_bp = static_cast<std::int16_t>(t.h_bp);
    record.v_total = static_cast<std::int16_t>(t.v_total);
    record.v_disp = static_cast<std::int16_t>(t.v_disp);
    record.v_fp = static_cast<std::int16_t>(t.v_fp);
    record.v_sync = static_cast<std::int16_t>(t.v_sync);
    record.v_bp = static_cast<std::int16_t>(t.v_bp);
    vidsyn::hardware::CrtcRegisterSet set;
    vidsyn::hardware::ComputeCrtcRegisters(record, set, vidsyn::TimingScale{});
    simpc::CardRegisters card;
    const std::pair<int, std::uint8_t> values[] = {
        {0x00, set.cr00}, {0x01, set.cr01}, {0x02, set.cr02}, {0x03, set.cr03}, {0x04, set.cr04},
        {0x05, set.cr05}, {0x06, set.cr06}, {0x07, set.cr07}, {0x08, set.cr08}, {0x09, set.cr09},
        {0x10, set.cr10}, {0x11, set.cr11}, {0x12, set.cr12}, {0x14, set.cr14}, {0x15, set.cr15},
        {0x16, set.cr16}, {0x17, set.cr17}, {0x18, set.cr18}, {0x5D, set.cr5d}, {0x5E, set.cr5e},
        {0x3B, set.cr3b}};
    for (const auto& [index, value] : values) card.cr[static_cast<std::size_t>(index)] = value;
    const simpc::CrtcTiming got = simpc::DecodeCrtcTiming(card);
    const int h_start = t.h_disp + t.h_fp + delay, h_end = h_start + t.h_sync;
    const int v_start = t.v_disp + t.v_fp, v_end = v_start + t.v_sync;
    // Horizontal values count 8-pixel characters: a value between two is the card's rounding,
    // not a misfit.
    struct Field {
        const char* what;
        int wanted, got;
        const char* unit;
        const char* most;
    };
    const Field fields[] = {
        {"horizontal total", t.h_total / 8, got.h_total_chars, "px", "4128 px"},
        {"horizontal display", t.h_disp / 8, got.h_display_chars, "px", "4088 px"},
        {"horizontal sync start", h_start / 8, got.h_retrace_start_chars, "px", "4088 px"},
        {"horizontal sync width", h_end / 8 - h_start / 8,
         got.h_retrace_end_chars - got.h_retrace_start_chars, "characters",
         "1 to 64 characters of 8 px"},
        {"vertical total", t.v_total, got.v_total, "lines", "2049 lines"},
        {"vertical display", t.v_disp, got.v_display, "lines", "2048 lines"},
        {"vertical sync start", v_start, got.v_retrace_start, "lines", "line 2047"},
        {"vertical sync width", v_end - v_start, got.v_retrace_end - got.v_retrace_start, "lines",
         "1 to 16 lines"},
    };
    for (const Field& f : fields) {
        if (f.wanted == f.got) continue;
        const bool chars = f.unit[0] == 'p';
        return Format("beyond the CRT controller's registers: %s %d %s (they hold %s)", f.what,
                      chars ? f.wanted * 8 : f.wanted, f.unit, f.most);
    }
    // CR3B with bit 8 in CR5D: the position the card derives from the blanking interval.
    const int fifo = (t.h_total - t.h_disp) / 16 + t.h_disp / 8 + 2;
    if (fifo > 511)
        return Format(
            "beyond the CRT controller's registers: the blanking position %d (CR3B "
            "and CR5D hold at most 511)",
            fifo);
    return "";
}

// What the line pitch registers cannot hold: the offset (CR13 with bits 8-9 in CR51) and
// the 16-bit byte count of the drawing engine's stride.
std::string PitchMisfit(int width, int bpp) {
    const int bytes = width * ((bpp + 1) / 8);
    int offset = width;
    switch (bpp) {
        case 8:
            offset = width / 8;
            break;
        case 15:
        case 16:
            offset = width / 4;
            break;
        case 24:
            offset = width / 8 * 3;
            break;
        case 32:
            offset = width / 2;
            break;
        default:
            break;
    }
    if (bytes <= 0xFFFF && offset <= 0x3FF) return "";
    return Format("beyond the line pitch registers: %d bytes a line at %d bits per pixel", bytes,
                  bpp);
}

}  // namespace

CardDrive CardDrivesTiming(vidsyn::LibraryState& lib, vidsyn::DisplayProfile& p,
                           const display_standards::Timing& t, int bpp) {
    CardDrive drive;
    if (!vidsyn::hardware::FindHandler(vidsyn::hardware::PixelClockHandlerTable,
                                       static_cast<std::int16_t>(p.pll))) {
        drive.why_not = Format(
            "the library programs no clock synthesizer of type %u (the card file's [CARD] pll)",
            p.pll);
        return drive;
    }
    if (!FitsRecord(t)) {
        drive.why_not = "a value beyond TIMING.INI's 16-bit fields";
        return drive;
    }
    const std::uint32_t reserved = lib.reservation.reserved_bytes;
    const std::uint32_t available = p.card_memory > reserved ? p.card_memory - reserved : 0;
    const auto line = vidsyn::service::LineSizeFor(static_cast<std::uint16_t>(bpp),
                                                   static_cast<std::uint16_t>(t.h_disp));
    const std::uint32_t needed = static_cast<std::uint32_t>(t.v_disp) + lib.reservation.extra_lines;
    if (line.line_bytes == 0 || vidsyn::service::LinesThatFit(available, line) < needed) {
        drive.why_not = Format("more than the video memory holds (%u KiB for %u lines of %u bytes)",
                               available / 1024, needed, line.line_bytes);
        return drive;
    }
    if (drive.why_not = PitchMisfit(t.h_disp, bpp); !drive.why_not.empty()) return drive;
    if (drive.why_not = CrtcMisfit(t, SyncDelay(lib, p, bpp)); !drive.why_not.empty()) return drive;
    const double mhz = t.pixel_khz / 1000.0;
    drive.clock = ClosestPixelClock(mhz);
    drive.pll = PllValue(mhz, drive.clock);
    if (mhz <= 0 || std::fabs(drive.clock.error_percent) > kClockTolerancePercent)
        drive.why_not = Format(
            "beyond the card's clock synthesizer: its closest clock to %.3f MHz is %.3f MHz "
            "(%+.2f %%, more than %.1f %% off)",
            mhz, drive.clock.mhz, drive.clock.error_percent, kClockTolerancePercent);
    return drive;
}

}  // namespace vidsyn_tool
