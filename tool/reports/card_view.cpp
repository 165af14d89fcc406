// Reading the simulated card's state back into words and JSON.
#include "tool/reports/card_view.h"

#include <cstdio>
#include <ostream>
#include <string>

#include "simpc/simulated_pc.h"
#include "tool/base/frequency_text.h"
#include "tool/base/number_text.h"

namespace vidsyn_tool {

namespace {

// Turns the simulated card's registers, timing and clocks into lines of text or JSON, without
// changing the card. PrintCardSummary and CardTimingJson ask the SimulatedPc for the same timing,
// frame and clock values and share the small tests for streams and zoom. A horizontal scale comes
// from the caller, as it is not read from the card here; when it is in effect, PrintScaleNote or
// extra JSON keys add the pixel values. CardRegistersJson dumps the register arrays and embeds the
// timing object.
constexpr std::uint16_t kStreamsFormat = 0x8180;  // bit 29: picture magnified by 2

// Takes megahertz and passes hertz on to FrequencyText; a clock without a value becomes words
// instead of a zero.
std::string Mhz(const std::optional<double>& mhz) {
    if (!mhz) return "not programmed";
    return FrequencyText(*mhz * 1e6, FrequencyUnit::kMegahertz);
}

// Bits 2 and 3 of CR67 must both be set: 0x0C and 0x0F count as on, 0x04 and 0x08 as off.
bool StreamsOn(const simpc::CardRegisters& card) {
    return (card.cr[0x67] & 0x0C) == 0x0C;
}

// An offset with no entry in the register map reads as not zoomed. The lookup uses find because
// the map is const here and must not gain an entry.
bool Zoomed(const simpc::SimulatedPc& pc) {
    auto it = pc.mmio().find(kStreamsFormat);
    return it != pc.mmio().end() && (it->second & 0x20000000) != 0;
}

nlohmann::ordered_json Array(const std::array<std::uint8_t, 256>& regs) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (std::uint8_t value : regs) list.push_back(value);
    return list;
}

}  // namespace

// Prints nothing for an unscaled mode, one line when the dot clock is unknown, and two when it is
// given. With a scale of 9/8, a total of 1800 clocks is shown as 1800 * 8 / 9 = 1600 pixels.
void PrintScaleNote(std::ostream& out, const simpc::CrtcTiming& timing,
                    std::optional<double> dot_mhz, HorizontalScale scale, const char* indent) {
    if (!scale.scaled()) return;
    char line[240];
    std::snprintf(line, sizeof line,
                  "%shorizontal scale %u/%u (H_MUL/H_DIV): the CRT controller counts %u clocks "
                  "for %u pixels, so its %d x %d total is %d x %d pixels, %d shown\n",
                  indent, scale.mul, scale.div, scale.mul, scale.div, timing.h_total_px(),
                  timing.v_total, scale.Pixels(timing.h_total_px()), timing.v_total,
                  scale.Pixels(timing.h_display_px()));
    out << line;
    if (!dot_mhz) return;
    // Each pixel takes mul/div clocks, so the pixel rate is the dot clock times div/mul: 90 MHz at
    // 9/8 gives 80 MHz.
    const std::string pixels =
        FrequencyText(*dot_mhz * 1e6 * scale.div / scale.mul, FrequencyUnit::kMegahertz);
    std::snprintf(line, sizeof line,
                  "%spixels run at %s (the dot clock x %u/%u): the monitor gets the line "
                  "and refresh of the dot clock over that total; the timing's own need a dot "
                  "clock of %u/%u x its pixel clock\n",
                  indent, pixels.c_str(), scale.div, scale.mul, scale.mul, scale.div);
    out << line;
}

void PrintCardSummary(std::ostream& out, const simpc::SimulatedPc& pc, HorizontalScale scale) {
    const simpc::CardRegisters& card = pc.card();
    const simpc::CrtcTiming timing = pc.crtc_timing();
    const simpc::FrameTiming frame = pc.frame_timing();
    const simpc::ProgrammedClocks clocks = pc.clocks();
    out << "timing: " << timing.Describe()
        << (scale.scaled() ? " (in clocks of the CRT controller)" : "") << "\n";
    // A dot clock is passed on only if the frame timing came from registers; otherwise the note
    // stops after the totals.
    PrintScaleNote(out, timing, frame.from_registers ? std::optional(frame.dot_mhz) : std::nullopt,
                   scale, "  ");
    if (frame.from_registers) {
        out << "frequencies: dot clock "
            << FrequencyText(frame.dot_mhz * 1e6, FrequencyUnit::kMegahertz) << ", line "
            << FrequencyText(1e9 / frame.line_ns, FrequencyUnit::kKilohertz) << ", refresh "
            << FrequencyText(frame.refresh_hz(), FrequencyUnit::kHertz) << "\n";
    } else {
        out << "frequencies: no dot clock programmed (the retrace runs at 60 Hz)\n";
    }
    out << "clocks: pixel " << Mhz(clocks.pixel_mhz) << ", memory " << Mhz(clocks.memory_mhz)
        << "\n";
    // Bit 5 of SR01 works in reverse: set means that the screen is off.
    out << "screen " << ((card.sr[0x01] & 0x20) ? "off" : "on") << ", DAC mask "
        << Hex(card.dac_mask, 2) << ", streams " << (StreamsOn(card) ? "on" : "off") << ", zoom "
        << (Zoomed(pc) ? "on (x2)" : "off") << "\n";
}

// Unknown frequencies and clocks are written as 0.0, so these keys are present whatever the card
// holds, and a reader must take 0 as "not known". The scale keys, in contrast, appear only for a
// scaled mode.
nlohmann::ordered_json CardTimingJson(const simpc::SimulatedPc& pc, HorizontalScale scale) {
    const simpc::CrtcTiming timing = pc.crtc_timing();
    const simpc::FrameTiming frame = pc.frame_timing();
    const simpc::ProgrammedClocks clocks = pc.clocks();
    nlohmann::ordered_json object;
    object["h_total"] = timing.h_total_px();
    object["h_display"] = timing.h_display_px();
    object["h_retrace_start"] = timing.h_retrace_start_px();
    object["h_retrace_end"] = timing.h_retrace_end_px();
    object["v_total"] = timing.v_total;
    object["v_display"] = timing.v_display;
    object["v_retrace_start"] = timing.v_retrace_start;
    object["v_retrace_end"] = timing.v_retrace_end;
    object["refresh_hz"] = frame.from_registers ? frame.refresh_hz() : 0.0;
    // 1e6 / line_ns gives kilohertz directly: 31778 ns is about 31.47. The test on line_ns keeps a
    // zero length from being divided by.
    object["line_khz"] = frame.from_registers && frame.line_ns > 0 ? 1e6 / frame.line_ns : 0.0;
    object["pixel_mhz"] = clocks.pixel_mhz ? *clocks.pixel_mhz : 0.0;
    object["memory_mhz"] = clocks.memory_mhz ? *clocks.memory_mhz : 0.0;
    object["streams"] = StreamsOn(pc.card());
    object["zoom"] = Zoomed(pc);
    if (scale.scaled()) {
        object["h_mul"] = scale.mul;
        object["h_div"] = scale.div;
        object["h_total_pixels"] = scale.Pixels(timing.h_total_px());
        object["h_display_pixels"] = scale.Pixels(timing.h_display_px());
    }
    return object;
}

nlohmann::ordered_json CardRegistersJson(const simpc::SimulatedPc& pc) {
    const simpc::CardRegisters& card = pc.card();
    nlohmann::ordered_json object;
    object["sr"] = Array(card.sr);
    object["cr"] = Array(card.cr);
    object["gr"] = Array(card.gr);
    object["ar"] = Array(card.ar);
    object["misc"] = card.misc;
    object["dac_mask"] = card.dac_mask;
    nlohmann::ordered_json mmio = nlohmann::ordered_json::object();
    // JSON keys must be strings, so the offset becomes hexadecimal text while the value stays a
    // number.
    for (const auto& [offset, value] : pc.mmio()) mmio[Hex(offset, 4)] = value;
    object["mmio"] = mmio;
    // Called with the default scale of 1/1, so the scale keys do not appear in this dump.
    object["timing"] = CardTimingJson(pc);
    return object;
}

}  // namespace vidsyn_tool
