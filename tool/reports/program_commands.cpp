// "vidsyn program NAME": the register programming of one mode on the simulated PC. The row
// is selected as a mode set selects it, ProgramMode runs, and the report shows what the
// card received: the CRT controller values with the timing they encode, the sync
// polarities, the line pitch, the clocks the synthesizer makes of its registers, the DAC
// value, the streams state, the serial-port traffic, the BIOS calls, the virtual duration
// and whether the screen ended on or dark, and why.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tool/base/frequency_text.h"
#include "tool/base/mode_text.h"
#include "tool/base/number_text.h"
#include "tool/base/tool_context.h"
#include "tool/machine/machine_session.h"
#include "tool/reports/card_view.h"
#include "vidsyn/config/timing_reader.h"
#include "vidsyn/hardware/card_file_access.h"
#include "vidsyn/hardware/clock_dac.h"
#include "vidsyn/hardware/mode_programming.h"
#include "vidsyn/hardware/power_phase.h"
#include "vidsyn/profile/profile_locations.h"
#include "vidsyn/profile/profile_reader.h"
#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/service/info_services.h"
#include "vidsyn/service/mode_services.h"
#include "vidsyn/vidsyn.h"

namespace vidsyn_tool {

namespace {

using nlohmann::ordered_json;
using vidsyn::DisplayProfile;
using vidsyn::LibraryState;

// The CRT controller registers of the timing set, in the order they are written, then the
// line pitch's offset registers.
constexpr std::uint8_t kTimingRegisters[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                                             0x07, 0x08, 0x09, 0x10, 0x11, 0x12, 0x14,
                                             0x15, 0x16, 0x17, 0x18, 0x5D, 0x5E, 0x3B};
// Offsets into the memory-mapped registers, looked up with MmioValue, unlike the CR13 and CR51
// parts of the line pitch, which come from the CRT controller.
constexpr std::uint16_t kStrideRegisters[] = {0xA4E4, 0xA8E4, 0xACE4};
// The report lists the registers in this order, which is not strictly ascending: 0x81F8 comes
// before 0x81F4.
constexpr std::uint16_t kStreamsRegisters[] = {0x8180, 0x8184, 0x8194, 0x81A0, 0x81C0, 0x81C4,
                                               0x81C8, 0x81CC, 0x81D0, 0x81D4, 0x81D8, 0x81DC,
                                               0x81F0, 0x81F8, 0x81F4, 0x81FC, 0x8200};

// FrequencyText is given hertz, so 25.175 is passed as 25175000; a clock that is not known reads
// "none".
std::string Mhz(std::optional<double> mhz) {
    if (!mhz) return "none";
    return FrequencyText(*mhz * 1e6, FrequencyUnit::kMegahertz);
}

// The first row with the name's width, height and depth becomes the current mode, as a mode
// set finds and selects its row. Returns false when the table has no such row.
bool SelectRowAsModeSet(LibraryState& lib, DisplayProfile& profile, const std::string& name) {
    std::optional<ModeSize> size = ParseModeSize(name);
    if (!size) {  // a name as the profile files write it, separators of their own included
        // The first call gets the text, and the calls with a null pointer carry on where the
        // previous one stopped, so their order decides which number becomes the width, the height
        // and the depth. Braces guarantee evaluation from left to right; a call with parentheses
        // would not.
        size =
            ModeSize{static_cast<std::uint16_t>(vidsyn::profile::ParseNumber(lib, name.c_str(), 0)),
                     static_cast<std::uint16_t>(vidsyn::profile::ParseNumber(lib, nullptr, 0)),
                     static_cast<std::uint16_t>(vidsyn::profile::ParseNumber(lib, nullptr, 0))};
    }
    const int row = vidsyn::service::FindModeRow(profile, size->width, size->height, size->bpp);
    // Returns before anything is selected, so an unknown name leaves the profile's current mode as
    // it was.
    if (row == vidsyn::service::kNoRow) return false;
    // Later steps rely on this selection: ProgramMode runs on the current row, TimingFileMhz
    // derives its section from it, and RunProgram reads the mode's name back through cur_mode.
    vidsyn::service::SelectModeRow(profile, row);
    return true;
}

// Why a sequence that returned 1 stopped, found by asking the same questions it asked.
std::string StopReason(LibraryState& lib, DisplayProfile& profile) {
    namespace hw = vidsyn::hardware;
    // The tests follow the order of the sequence, and the first that fails gives the reason. With
    // both a script section and the clock synthesizer unknown, the section is named, since the
    // sequence never got as far as the clock.
    std::string missing;
    const char* scopes[] = {hw::kRegdefSection, hw::DepthSectionName(profile),
                            hw::ModeSectionName(profile)};
    for (const char* scope : scopes) {
        // A result other than 0 means that the section exists. The loop goes on after a missing
        // one, so the message names all of them at once.
        if (hw::ReadCardSection(lib, profile, scope) != 0) continue;
        // The comma goes in front of every name but the first, giving for example "[A], [B]".
        missing += std::string(missing.empty() ? "" : ", ") + "[" + scope + "]";
    }
    if (!missing.empty())
        return "the card file has no register-script section " + missing +
               "; stopped after the timing registers";
    // The profile holds the number unsigned, while the table is searched with a signed 16-bit id,
    // hence the cast; the DAC lookup below does the same.
    if (!hw::FindHandler(hw::PixelClockHandlerTable, static_cast<std::int16_t>(profile.pll)))
        return "pll " + std::to_string(profile.pll) +
               " is not a known clock synthesizer; stopped before the pixel clock";
    if (!hw::FindHandler(hw::DacHandlerTable, static_cast<std::int16_t>(profile.dac_type)))
        return "dac_type " + std::to_string(profile.dac_type) +
               " is not a known DAC; stopped after the pixel clock";
    // Reached when the sections and both handlers are found, so the cause lies in something these
    // questions do not cover.
    return "stopped early";
}

// The pixel clock TIMING.INI gives for the mode, in MHz; none when it gives none.
std::optional<double> TimingFileMhz(LibraryState& lib, DisplayProfile& profile) {
    // Depends on the row selected in the profile, because the section name is made from the
    // current mode.
    char value[64] = {};
    const char* path = vidsyn::profile::ProfileFilePath(
        lib, profile, vidsyn::profile::ProfileFile::kTimingFile, nullptr);
    // A result of 0 covers a missing key and an empty value, and both mean that no clock is given.
    if (!vidsyn::profile::ProfileGetString(lib, vidsyn::hardware::ModeSectionName(profile), "MHz",
                                           "", value, sizeof value, path))
        return std::nullopt;
    // The parsed number counts thousandths of a megahertz, so 25175 becomes 25.175. The divisor is
    // a double to keep the fraction.
    return vidsyn::profile::ParseNumber(lib, value, 0) / 1000.0;
}

// Where the virtual time of the sequence went, read from the folded trace's delay and
// retrace-wait lines.
struct DurationBreakdown {
    // delays counts the waits and delay_ticks adds up their lengths; delay_ms is derived from the
    // ticks at the end, while retrace_ms is the sum of the times printed in the trace.
    int delays = 0;
    int delay_ticks = 0;
    double delay_ms = 0;
    int retrace_waits = 0;
    double retrace_ms = 0;
};

// Clocks divided by clocks per millisecond give about 1.14 ms per tick.
constexpr double kTickMs = 1360 / 1193.182;  // one timer tick: 1360 clocks of 1.193182 MHz

// Works on the wording of the trace, so the search texts and formats here have to change together
// with the code that writes those lines. A line that matches none of them is skipped without a
// message, and its time then shows up under "the other accesses" in the report.
DurationBreakdown BreakDown(const std::string& folded_trace) {
    DurationBreakdown b;
    std::string::size_type start = 0;
    while (start < folded_trace.size()) {
        auto end = folded_trace.find('\n', start);
        // A last line without a newline is still read, up to the end of the text.
        if (end == std::string::npos) end = folded_trace.size();
        const std::string line = folded_trace.substr(start, end - start);
        // Declared inside the loop so that each line starts from zero and a failed scan cannot
        // leave a number behind for the next line.
        int ticks = 0, count = 0;
        double ms = 0;
        const auto delay = line.find("delay ");
        const auto wait = line.find("retrace wait: ");
        // Finding this text keeps the line out of the plain delay and retrace branches below,
        // whatever other words it contains.
        const auto aux = line.find("aux port: ");
        const auto aux_delays = line.rfind(" writes, ");
        if (aux != std::string::npos && aux_delays != std::string::npos &&
            std::sscanf(line.c_str() + aux_delays, " writes, %d delay%*[s] of %d tick", &count,
                        &ticks) == 2) {
            b.delays += count;  // the delays between the bits of serial-port messages
            b.delay_ticks += ticks;
        } else if (aux != std::string::npos) {
            // serial-port traffic without delays
        } else if (delay != std::string::npos &&
                   std::sscanf(line.c_str() + delay, "delay %d tick", &ticks) == 1) {
            // Such a line stands for one delay: "delay 3 ticks" adds 1 to the count and 3 to the
            // ticks.
            ++b.delays;
            b.delay_ticks += ticks;
        } else if (wait != std::string::npos &&
                   std::sscanf(line.c_str() + wait, "retrace wait: %*d polls of 3DA, %lf ms",
                               &ms) == 1) {
            // The number of polls is matched but not stored, so the scan reports one converted
            // value, the milliseconds.
            ++b.retrace_waits;
            b.retrace_ms += ms;
        }
        // Steps over the newline. After the last line this passes the end of the text, which ends
        // the loop.
        start = end + 1;
    }
    // A hundred delays of one tick come to 114.0 ms this way, while adding the rounded 1.1 ms of
    // each line would give 110.
    b.delay_ms = b.delay_ticks * kTickMs;  // the lines round each delay to 0.1 ms
    return b;
}

// A copy of everything both output forms need, so PrintReport and ReportJson do not touch the
// library or the PC. RunProgramMode fills it except for mode and profile_name, which RunProgram
// sets afterwards.
struct ProgramReport {
    std::string mode;
    // Points to a string literal and owns nothing.
    const char* profile_name = "monitor";
    std::int16_t result = 0;
    bool screen_on = false;
    std::string screen_reason;
    double duration_ms = 0;
    DurationBreakdown breakdown;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> crtc;  // index, value
    std::string crtc_timing;
    simpc::CrtcTiming decoded;
    bool h_sync_negative = false, v_sync_negative = false;
    std::uint8_t misc = 0, cr13 = 0, cr51 = 0, cr67 = 0, sr0b = 0, sr01 = 0, dac_mask = 0;
    std::uint16_t line_pitch = 0;
    // A register without a value is one the simulated card holds no entry for; it prints as "not
    // written" and becomes null in JSON, which keeps it apart from a written 0.
    std::vector<std::pair<std::uint16_t, std::optional<std::uint32_t>>> strides;
    simpc::ProgrammedClocks clocks;
    std::optional<double> timing_file_mhz;
    std::uint16_t pll = 0, dac_type = 0, streams = 0;
    bool streams_on = false;
    std::vector<std::pair<std::uint16_t, std::optional<std::uint32_t>>> streams_registers;
    std::vector<simpc::ClockWord> clock_words;
    std::vector<simpc::BusMessage> bus_messages;
    std::vector<simpc::BiosCall> bios_calls;
    int locked_writes = 0;
    HorizontalScale scale;
    std::string trace;
};

// Looks the offset up with find, which leaves the map as it is and lets a missing entry be told
// from a value of 0.
std::optional<std::uint32_t> MmioValue(const simpc::SimulatedPc& pc, std::uint16_t offset) {
    const auto it = pc.mmio().find(offset);
    if (it == pc.mmio().end()) return std::nullopt;
    return it->second;
}

// Copies the entries added after the list had first elements. The list must not have shrunk since
// then, or the start would lie beyond the end; with nothing added the result is empty.
template <typename T>
std::vector<T> Since(const std::vector<T>& all, std::size_t first) {
    return std::vector<T>(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
}

ProgramReport RunProgramMode(LibraryState& lib, simpc::SimulatedPc& pc, DisplayProfile& profile,
                             bool want_trace) {
    ProgramReport r;
    const std::size_t words_before = pc.clock_words().size();
    const std::size_t messages_before = pc.bus_messages().size();
    const std::size_t bios_before = pc.bios_calls().size();
    const int locked_before = pc.counters().locked_writes();
    pc.TakeTraceText();  // the report's trace starts with the sequence
    const std::uint64_t start_ns = pc.time_ns();

    r.result = vidsyn::hardware::ProgramMode(lib, profile);

    r.duration_ms = static_cast<double>(pc.time_ns() - start_ns) / 1e6;
    const std::string folded = pc.TakeTraceText();
    r.breakdown = BreakDown(folded);
    if (want_trace) r.trace = folded;
    const simpc::CardRegisters& card = pc.card();
    r.sr01 = card.sr[0x01];
    r.dac_mask = card.dac_mask;
    r.screen_on = (r.sr01 & 0x20) == 0 && r.dac_mask != 0;
    if (r.screen_on) {
        r.screen_reason = "the whole sequence ran";
    } else if (r.result != 0) {
        r.screen_reason = StopReason(lib, profile);
    } else {
        r.screen_reason = "the sequence ran, but the card's screen is still off";
    }
    for (std::uint8_t index : kTimingRegisters) r.crtc.emplace_back(index, card.cr[index]);
    r.decoded = pc.crtc_timing();
    r.crtc_timing = r.decoded.Describe();
    r.misc = card.misc;
    r.h_sync_negative = (card.misc & 0x40) != 0;
    r.v_sync_negative = (card.misc & 0x80) != 0;
    r.cr13 = card.cr[0x13];
    r.cr51 = card.cr[0x51];
    r.cr67 = card.cr[0x67];
    r.line_pitch = profile.line_pitch;
    for (std::uint16_t offset : kStrideRegisters)
        r.strides.emplace_back(offset, MmioValue(pc, offset));
    r.clocks = pc.clocks();
    r.timing_file_mhz = TimingFileMhz(lib, profile);
    r.pll = profile.pll;
    r.dac_type = profile.dac_type;
    r.sr0b = card.sr[0x0B];
    r.streams = profile.streams;
    r.streams_on = (card.cr[0x67] & 0x0C) == 0x0C;
    for (std::uint16_t offset : kStreamsRegisters)
        r.streams_registers.emplace_back(offset, MmioValue(pc, offset));
    r.clock_words = Since(pc.clock_words(), words_before);
    r.bus_messages = Since(pc.bus_messages(), messages_before);
    r.bios_calls = Since(pc.bios_calls(), bios_before);
    r.locked_writes = pc.counters().locked_writes() - locked_before;
    vidsyn::TimingParams base;
    vidsyn::TimingScale scale;
    vidsyn::config::ReadTimingParams(lib, profile, base, scale);
    r.scale = HorizontalScale{scale.h_mul, scale.h_div};
    return r;
}

std::string OptionalHex(const std::optional<std::uint32_t>& value) {
    return value ? Hex(*value, 8) : "not written";
}

void PrintReport(const ProgramReport& r, std::ostream& out) {
    out << "ProgramMode " << r.mode << " (" << r.profile_name << " profile): result " << r.result
        << ", screen " << (r.screen_on ? "on" : "dark") << ": " << r.screen_reason << "\n";
    char line[160];
    const DurationBreakdown& b = r.breakdown;
    // The last figure is the remainder: with 250.0 ms in all, 100 ticks of delay (114.0 ms) and
    // 33.4 ms of retrace waits, 102.6 ms are left for the other accesses.
    std::snprintf(line, sizeof line,
                  "  virtual duration: %.1f ms: %d delays of %d ticks in all, %.1f ms; %d retrace "
                  "wait%s, %.1f ms; the other accesses, %.1f ms\n",
                  r.duration_ms, b.delays, b.delay_ticks, b.delay_ms, b.retrace_waits,
                  b.retrace_waits == 1 ? "" : "s", b.retrace_ms,
                  r.duration_ms - b.delay_ms - b.retrace_ms);
    out << line;
    out << "  CRT controller:";
    // Starts a new row at every seventh register, so the 21 values make three rows; substr(2)
    // drops the "0x" to give names such as CR5D.
    for (std::size_t i = 0; i < r.crtc.size(); ++i)
        out << (i % 7 == 0 ? "\n    " : "  ") << "CR" << Hex(r.crtc[i].first, 2).substr(2) << " "
            << Hex(r.crtc[i].second, 2);
    out << "\n    " << r.crtc_timing << "\n";
    PrintScaleNote(out, r.decoded, r.clocks.dot_mhz, r.scale, "    ");
    out << "  sync: horizontal " << (r.h_sync_negative ? "negative" : "positive") << ", vertical "
        << (r.v_sync_negative ? "negative" : "positive") << " (misc " << Hex(r.misc, 2) << ")\n";
    // Bits 4 and 5 of CR51 extend CR13 to a ten-bit offset, and the shift by 4 moves them to bits
    // 8 and 9. CR13 0x40 with CR51 0x10 gives 64 + 256 = 320.
    out << "  line pitch: " << r.line_pitch << " pixels; CR13 " << Hex(r.cr13, 2) << ", CR51 "
        << Hex(r.cr51, 2) << " (offset " << (r.cr13 | ((r.cr51 & 0x30) << 4)) << ")";
    for (const auto& [offset, value] : r.strides)
        out << ", " << Hex(offset, 4) << " " << OptionalHex(value);
    out << "\n";
    out << "  clocks (pll " << r.pll << "): pixel " << Mhz(r.clocks.pixel_mhz) << ", memory "
        << Mhz(r.clocks.memory_mhz) << ", picture runs on " << Mhz(r.clocks.dot_mhz)
        << "; TIMING.INI " << Mhz(r.timing_file_mhz) << "\n";
    out << "  DAC (dac_type " << r.dac_type << "): SR0B " << Hex(r.sr0b, 2) << ", pixel mask "
        << Hex(r.dac_mask, 2) << "\n";
    out << "  streams: " << (r.streams_on ? "on" : "off") << " (\"streams\" " << r.streams
        << ", CR67 " << Hex(r.cr67, 2) << ")";
    // The text leaves the streams registers out while the streams are off; the JSON report lists
    // them in both cases.
    if (r.streams_on)
        for (const auto& [offset, value] : r.streams_registers)
            out << "\n    " << Hex(offset, 4) << " " << OptionalHex(value);
    out << "\n";
    out << "  serial port:";
    if (r.clock_words.empty() && r.bus_messages.empty()) out << " nothing";
    for (const auto& w : r.clock_words)
        out << "\n    clock word " << Hex(w.word, 6) << (w.well_formed ? "" : " (malformed)");
    for (const auto& m : r.bus_messages) {
        out << "\n    bus message to " << Hex(m.address, 2) << ":";
        for (std::uint8_t byte : m.data) out << " " << Hex(byte, 2);
    }
    out << "\n  BIOS calls:";
    if (r.bios_calls.empty()) out << " none";
    for (const auto& call : r.bios_calls)
        out << "\n    INT 10h AX=" << Hex(call.in.ax, 4) << " BX=" << Hex(call.in.bx, 4);
    out << "\n";
    // Printed just when there were refusals, while the JSON report has the count even when it is
    // 0.
    if (r.locked_writes) out << "  writes refused by the card's locks: " << r.locked_writes << "\n";
    if (!r.trace.empty()) out << "Trace:\n" << r.trace;
}

// An unknown clock becomes null, so a reader of the JSON cannot take it for 0 MHz.
ordered_json OptionalJson(const std::optional<double>& value) {
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

// Registers are keyed by the same names as in the text, but their values are plain numbers: CR5D
// holding 0x10 appears as 16.
ordered_json ReportJson(const ProgramReport& r) {
    ordered_json crtc = ordered_json::object();
    for (const auto& [index, value] : r.crtc) crtc["CR" + Hex(index, 2).substr(2)] = value;
    ordered_json strides = ordered_json::object();
    for (const auto& [offset, value] : r.strides)
        strides[Hex(offset, 4)] = value ? ordered_json(*value) : ordered_json(nullptr);
    ordered_json streams_registers = ordered_json::object();
    for (const auto& [offset, value] : r.streams_registers)
        streams_registers[Hex(offset, 4)] = value ? ordered_json(*value) : ordered_json(nullptr);
    ordered_json words = ordered_json::array();
    for (const auto& w : r.clock_words)
        words.push_back({{"word", w.word}, {"well_formed", w.well_formed}});
    ordered_json messages = ordered_json::array();
    for (const auto& m : r.bus_messages)
        messages.push_back({{"address", m.address}, {"data", m.data}});
    ordered_json bios = ordered_json::array();
    for (const auto& call : r.bios_calls) bios.push_back({{"ax", call.in.ax}, {"bx", call.in.bx}});
    ordered_json json = {
        {"mode", r.mode},
        {"profile", r.profile_name},
        {"result", r.result},
        {"screen", r.screen_on ? "on" : "dark"},
        {"screen_reason", r.screen_reason},
        {"duration_ms", r.duration_ms},
        {"duration",
         {{"delays", r.breakdown.delays},
          {"delay_ticks", r.breakdown.delay_ticks},
          {"delay_ms", r.breakdown.delay_ms},
          {"retrace_waits", r.breakdown.retrace_waits},
          {"retrace_ms", r.breakdown.retrace_ms}}},
        {"crtc", crtc},
        {"crtc_timing", r.crtc_timing},
        {"h_scale", {{"h_mul", r.scale.mul}, {"h_div", r.scale.div}}},
        {"crtc_decoded",
         {{"h_total_px", r.decoded.h_total_px()},
          {"h_display_px", r.decoded.h_display_px()},
          {"h_retrace_start_px", r.decoded.h_retrace_start_px()},
          {"h_retrace_end_px", r.decoded.h_retrace_end_px()},
          {"v_total", r.decoded.v_total},
          {"v_display", r.decoded.v_display},
          {"v_blank_start", r.decoded.v_blank_start},
          {"v_retrace_start", r.decoded.v_retrace_start},
          {"v_retrace_end", r.decoded.v_retrace_end}}},
        {"sync",
         {{"horizontal", r.h_sync_negative ? "negative" : "positive"},
          {"vertical", r.v_sync_negative ? "negative" : "positive"},
          {"misc", r.misc}}},
        {"line_pitch",
         {{"pixels", r.line_pitch}, {"CR13", r.cr13}, {"CR51", r.cr51}, {"strides", strides}}},
        {"clocks",
         {{"pll", r.pll},
          {"pixel_mhz", OptionalJson(r.clocks.pixel_mhz)},
          {"memory_mhz", OptionalJson(r.clocks.memory_mhz)},
          {"dot_mhz", OptionalJson(r.clocks.dot_mhz)},
          {"timing_file_mhz", OptionalJson(r.timing_file_mhz)}}},
        {"dac", {{"dac_type", r.dac_type}, {"SR0B", r.sr0b}, {"pixel_mask", r.dac_mask}}},
        {"streams",
         {{"setting", r.streams},
          {"on", r.streams_on},
          {"CR67", r.cr67},
          {"registers", streams_registers}}},
        {"serial_port", {{"clock_words", words}, {"bus_messages", messages}}},
        {"bios_calls", bios},
        {"locked_writes", r.locked_writes},
    };
    // Without --trace the key is absent rather than an empty string.
    if (!r.trace.empty()) json["trace"] = r.trace;
    return json;
}

int RunProgram(const ToolOptions& options, const std::string& mode, const std::string& output,
               bool want_trace) {
    auto session = MachineSession::Open(options, std::cerr);
    if (!session) return kExitNotFound;
    LibraryState& lib = session->lib();
    const bool tv = output.empty() ? lib.tv_active : output == "tv";
    DisplayProfile& profile = tv ? lib.tv_profile : lib.monitor_profile;
    const char* profile_name = tv ? "TV" : "monitor";
    if (!SelectRowAsModeSet(lib, profile, mode)) {
        PrintToolError(options, "mode " + mode + " is not in the " + profile_name +
                                    " profile's mode table; its modes: " + ModeNames(profile));
        return kExitNotFound;
    }
    // The display driver hands over its resources, the memory-mapped selector among them,
    // before it sets a mode.
    DriverResources resources = {};
    resources.mmio_selector = session->pc().mmio_selector();
    vidsyn::service::SetResources(lib, 0, &resources);
    ProgramReport report = RunProgramMode(lib, session->pc(), profile, want_trace);
    report.mode = vidsyn::CurrentModeName(profile);
    report.profile_name = tv ? "tv" : "monitor";
    if (options.json) {
        std::cout << ReportJson(report).dump(2) << "\n";
    } else {
        PrintReport(report, std::cout);
    }
    return report.screen_on ? kExitOk : kExitNotFound;
}

}  // namespace

void DefineProgramCommand(CLI::App& program, ToolOptions& options, int* exit_code) {
    // CLI11 stores the parsed values through references to these objects after this function has
    // returned, so locals would be gone by then. The callback holds copies of the shared pointers
    // and keeps all three alive as long as it exists.
    auto mode = std::make_shared<std::string>();
    auto output = std::make_shared<std::string>();
    auto trace = std::make_shared<bool>(false);
    program.add_option("NAME", *mode, "the mode, for example 640,480,8")->required();
    program
        .add_option("--profile", *output,
                    "the profile whose table holds the mode (default: the active one)")
        ->check(CLI::IsMember({"monitor", "tv"}));
    program.add_flag("--trace", *trace, "add the folded trace of every access");
    program.add_flag("--json", options.json, "print the report as JSON");
    // options and exit_code are not owned here: the caller has to keep both alive until parsing is
    // over.
    program.callback([&options, exit_code, mode, output, trace] {
        *exit_code = RunProgram(options, *mode, *output, *trace);
    });
}

}  // namespace vidsyn_tool
