// Modelines, xrandr command lines and fb.modes entries written from a timing.
#include "display_standards/modeline.h"

#include "display_standards/frequency_text.h"
#include "display_standards/text.h"

namespace display_standards {

namespace {

// The frequencies of a timing in words, each worked out from the pixel clock and the totals.
std::string ClockText(const Timing& t) {
    return FrequencyText(std::uint64_t{t.pixel_khz} * 1000, 1, FrequencyUnit::kMegahertz);
}
std::string LineText(const Timing& t) {
    return FrequencyText(std::uint64_t{t.pixel_khz} * 1000, t.h_total > 0 ? t.h_total : 0,
                         FrequencyUnit::kKilohertz);
}
std::string RefreshText(const Timing& t) {
    const std::uint64_t frame =
        t.h_total > 0 && t.v_total > 0 ? static_cast<std::uint64_t>(t.h_total) * t.v_total : 0;
    return FrequencyText(std::uint64_t{t.pixel_khz} * 1000, frame, FrequencyUnit::kHertz);
}

}  // namespace

std::string ModelineFault(const Timing& t) {
    if (t.h_disp < 1 || t.v_disp < 1) return "the display is 0 pixels or lines wide";
    if (t.h_fp < 0 || t.h_sync < 1 || t.v_fp < 0 || t.v_sync < 1)
        return "a front porch is negative or a sync is not at least 1 wide";
    if (t.h_total < t.h_disp + t.h_fp + t.h_sync)
        return Format("H_TOTAL %d is shorter than H_DISP + H_FP + H_SYNC = %d", t.h_total,
                      t.h_disp + t.h_fp + t.h_sync);
    if (t.v_total < t.v_disp + t.v_fp + t.v_sync)
        return Format("V_TOTAL %d is shorter than V_DISP + V_FP + V_SYNC = %d", t.v_total,
                      t.v_disp + t.v_fp + t.v_sync);
    if (t.pixel_khz == 0) return "the pixel clock is 0";
    return "";
}

std::string FormatModeline(const Timing& t) {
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

std::string FormatXrandrNewMode(const Timing& t, const std::string& name) {
    const int hss = t.h_disp + t.h_fp, hse = hss + t.h_sync;
    const int vss = t.v_disp + t.v_fp, vse = vss + t.v_sync;
    return Format("xrandr --newmode \"%s\"  %s  %d %d %d %d  %d %d %d %d  %chsync %cvsync\n",
                  name.c_str(), ThousandthsText(t.pixel_khz).c_str(), t.h_disp, hss, hse, t.h_total,
                  t.v_disp, vss, vse, t.v_total, t.h_negative ? '-' : '+',
                  t.v_negative ? '-' : '+');
}

std::string FormatFbMode(const Timing& t, int bpp) {
    const std::uint32_t refresh = RefreshMillihertz(t);
    const std::uint32_t pixclock_ps = (1000000000u + t.pixel_khz / 2) / t.pixel_khz;
    const int left = t.h_total - t.h_disp - t.h_fp - t.h_sync;
    const int upper = t.v_total - t.v_disp - t.v_fp - t.v_sync;
    std::string text = Format("mode \"%dx%d-%u\"\n", t.h_disp, t.v_disp, (refresh + 500) / 1000);
    text += Format("    # D: %s, H: %s, V: %s\n", ClockText(t).c_str(), LineText(t).c_str(),
                   RefreshText(t).c_str());
    text += Format("    geometry %d %d %d %d %d\n", t.h_disp, t.v_disp, t.h_disp, t.v_disp, bpp);
    text += Format("    timings %u %d %d %d %d %d %d\n", pixclock_ps, left, t.h_fp, upper, t.v_fp,
                   t.h_sync, t.v_sync);
    text += Format("    hsync %s\n    vsync %s\nendmode\n", t.h_negative ? "low" : "high",
                   t.v_negative ? "low" : "high");
    return text;
}

}  // namespace display_standards
