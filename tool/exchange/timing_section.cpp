// TIMING.INI sections written from a timing.
#include "tool/exchange/timing_section.h"

#include "tool/exchange/exchange_text.h"

namespace vidsyn_tool {

using display_standards::Timing;

std::string FormatTimingSection(const std::string& name, const Timing& t) {
    std::string text = "[" + name + "]\n";
    auto line = [&](const char* key, long value) {
        text.append(key).append("=").append(std::to_string(value)).append("\n");
    };
    line("H_TOTAL", t.h_total);
    line("H_DISP", t.h_disp);
    line("H_FP", t.h_fp);
    line("H_SYNC", t.h_sync);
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
    text += "Hz=" + ThousandthsText(t.refresh_millihertz.value_or(RefreshMillihertz(t))) + "\n";
    text += "MHz=" + ThousandthsText(t.pixel_khz) + "\n";
    return text;
}

}  // namespace vidsyn_tool
