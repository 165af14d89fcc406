// Modelines, fb.modes entries and TIMING.INI sections written from a timing.
#include "tool/exchange/modeline.h"

#include "tool/base/frequency_text.h"
#include "tool/exchange/exchange_text.h"

namespace vidsyn_tool {

// Kilohertz times 10^6 is thousandths of a hertz, and half the frame is added to round. 25175 kHz
// over 800 x 525 = 420000 pixels gives 59940, that is 59.940 Hz. The 64-bit product cannot
// overflow for a 32-bit clock, and the test for totals of 0 or less comes before the division.
std::uint32_t RefreshMillihertz(const ExchangeTiming& t) {
    const std::uint64_t frame = static_cast<std::uint64_t>(t.h_total) * t.v_total;
    if (t.h_total <= 0 || t.v_total <= 0) return 0;
    return static_cast<std::uint32_t>((std::uint64_t{t.pixel_khz} * 1000000 + frame / 2) / frame);
}

// 25175 kHz over a total of 800 is 31468.75, returned as 31469.
std::uint32_t LineFrequencyHz(const ExchangeTiming& t) {
    if (t.h_total <= 0) return 0;
    const auto total = static_cast<std::uint64_t>(t.h_total);
    return static_cast<std::uint32_t>((std::uint64_t{t.pixel_khz} * 1000 + total / 2) / total);
}

namespace {

// The frequencies of a timing in words, each worked out from the pixel clock and the totals.
std::string ClockText(const ExchangeTiming& t) {
    return FrequencyText(std::uint64_t{t.pixel_khz} * 1000, 1, FrequencyUnit::kMegahertz);
}
std::string LineText(const ExchangeTiming& t) {
    // A total of 0 or less is passed as 0, so a negative one never turns into a huge unsigned
    // number.
    return FrequencyText(std::uint64_t{t.pixel_khz} * 1000, t.h_total > 0 ? t.h_total : 0,
                         FrequencyUnit::kKilohertz);
}
std::string RefreshText(const ExchangeTiming& t) {
    const std::uint64_t frame =
        t.h_total > 0 && t.v_total > 0 ? static_cast<std::uint64_t>(t.h_total) * t.v_total : 0;
    return FrequencyText(std::uint64_t{t.pixel_khz} * 1000, frame, FrequencyUnit::kHertz);
}

}  // namespace

// Returns the first fault found, testing the clock last, so a bad edge is named before a missing
// clock. Callers of FormatFbMode need an empty result first, because that function divides by the
// clock.
std::string ModelineFault(const ExchangeTiming& t) {
    if (t.h_disp < 1 || t.v_disp < 1) return "the display is 0 pixels or lines wide";
    if (t.h_fp < 0 || t.h_sync < 1 || t.v_fp < 0 || t.v_sync < 1)
        return "a front porch is negative or a sync is not at least 1 wide";
    // Equality passes, so a back porch of 0 is allowed. h_bp takes no part; the total alone
    // decides.
    if (t.h_total < t.h_disp + t.h_fp + t.h_sync)
        return Format("H_TOTAL %d is shorter than H_DISP + H_FP + H_SYNC = %d", t.h_total,
                      t.h_disp + t.h_fp + t.h_sync);
    if (t.v_total < t.v_disp + t.v_fp + t.v_sync)
        return Format("V_TOTAL %d is shorter than V_DISP + V_FP + V_SYNC = %d", t.v_total,
                      t.v_disp + t.v_fp + t.v_sync);
    if (t.pixel_khz == 0) return "the pixel clock is 0";
    return "";
}

std::string FormatModeline(const ExchangeTiming& t) {
    // Sync start and sync end as positions: 640 + 16 = 656, then 656 + 96 = 752. The fourth number
    // of each group is the total as given, not a sum that includes h_bp.
    const int hss = t.h_disp + t.h_fp, hse = hss + t.h_sync;
    const int vss = t.v_disp + t.v_fp, vse = vss + t.v_sync;
    std::string text = Format("# %dx%d %s hsync: %s; pclk: %s\n", t.h_disp, t.v_disp,
                              RefreshText(t).c_str(), LineText(t).c_str(), ClockText(t).c_str());
    text +=
        Format("Modeline \"%dx%d\"  %s  %d %d %d %d  %d %d %d %d  %chsync %cvsync\n", t.h_disp,
               t.v_disp, ThousandthsText(t.pixel_khz).c_str(), t.h_disp, hss, hse, t.h_total,
               t.v_disp, vss, vse, t.v_total, t.h_negative ? '-' : '+', t.v_negative ? '-' : '+');
    return text;
}

std::string FormatFbMode(const ExchangeTiming& t, int bpp) {
    const std::uint32_t refresh = RefreshMillihertz(t);
    // The period is 10^9 / kHz, rounded: 25175 kHz gives 39722 ps. The sum stays within 32 bits
    // for every clock, but a clock of 0 must be ruled out beforehand.
    const std::uint32_t pixclock_ps = (1000000000u + t.pixel_khz / 2) / t.pixel_khz;
    // The back porch is what the total leaves over, 800 - 640 - 16 - 96 = 48, and not t.h_bp. This
    // way the entry adds up to the total even where the stored porch disagrees with it.
    const int left = t.h_total - t.h_disp - t.h_fp - t.h_sync;
    const int upper = t.v_total - t.v_disp - t.v_fp - t.v_sync;
    // The name carries whole hertz: 59940 becomes (59940 + 500) / 1000 = 60, giving "640x480-60".
    std::string text = Format("mode \"%dx%d-%u\"\n", t.h_disp, t.v_disp, (refresh + 500) / 1000);
    // ParseModeEntry takes the clock from this comment to undo the rounding of the picoseconds, so
    // "#" and "D:" have to remain separate words with the clock right after them.
    text += Format("    # D: %s, H: %s, V: %s\n", ClockText(t).c_str(), LineText(t).c_str(),
                   RefreshText(t).c_str());
    text += Format("    geometry %d %d %d %d %d\n", t.h_disp, t.v_disp, t.h_disp, t.v_disp, bpp);
    text += Format("    timings %u %d %d %d %d %d %d\n", pixclock_ps, left, t.h_fp, upper, t.v_fp,
                   t.h_sync, t.v_sync);
    text += Format("    hsync %s\n    vsync %s\nendmode\n", t.h_negative ? "low" : "high",
                   t.v_negative ? "low" : "high");
    return text;
}

std::string FormatTimingSection(const std::string& name, const ExchangeTiming& t) {
    std::string text = "[" + name + "]\n";
    auto line = [&](const char* key, long value) { text += Format("%s=%ld\n", key, value); };
    line("H_TOTAL", t.h_total);
    line("H_DISP", t.h_disp);
    line("H_FP", t.h_fp);
    line("H_SYNC", t.h_sync);
    // The porches are written as stored, unlike in FormatFbMode, so a total that differs from the
    // sum of its parts is kept as it is.
    line("H_BP", t.h_bp);
    line("H_SYNC_POL", t.h_negative ? 1 : 0);
    line("V_TOTAL", t.v_total);
    line("V_DISP", t.v_disp);
    line("V_FP", t.v_fp);
    line("V_SYNC", t.v_sync);
    line("V_BP", t.v_bp);
    line("V_SYNC_POL", t.v_negative ? 1 : 0);
    line("DISP_SKEW", t.disp_skew);
    line("HOR_SKEW", t.hor_skew);
    // A refresh that came with the timing wins over the one computed from clock and totals.
    text += "Hz=" + ThousandthsText(t.hz_mhz.value_or(RefreshMillihertz(t))) + "\n";
    text += "MHz=" + ThousandthsText(t.pixel_khz) + "\n";
    return text;
}

}  // namespace vidsyn_tool
