// The report of "set WxHxB": the mode set through VIDSYN, then what it chose and why, the
// mode's timing and frequencies, the change messages it posted and what the card shows.
#include <cstdio>
#include <ostream>
#include <string>

#include "simpc/simulated_pc.h"
#include "tool/console_output.h"
#include "tool/driver_reports.h"
#include "vidsyn/config/display_profile.h"
#include "vidsyn/hardware/timing_reader.h"
#include "vidsyn/library_state.h"
#include "vidsyn/service/mode_services.h"

namespace vidsyn_tool {

namespace {

using vidsyn::LibraryState;
using vidsyn::config::DisplayProfile;
using vidsyn::config::ModeEntry;

// Sets a mode on the simulated PC through VIDSYN, then reports the outcome as JSON or as text.
// ReportModeSet keeps a copy of the wish and the number of messages already posted, makes the
// call, and afterwards reads the request record, the active profile and the new messages. For the
// text form it hands wish and record to PrintWhy, which has Candidates weigh the profile's rows of
// the wished depth. That weighing explains the choice and has no influence on it, so it has to
// come after the call.
std::string ModeText(std::uint16_t w, std::uint16_t h, std::uint16_t bpp) {
    return std::to_string(w) + "x" + std::to_string(h) + "x" + std::to_string(bpp);
}

// How one row of the wished depth fared under the fitting rule.
struct Candidate {
    // Index into profile.modes, kept so that PrintWhy can fetch the row's name and compare the row
    // with cur_mode.
    int row = 0;
    std::uint32_t lines_fit = 0;
    std::uint16_t lines_needed = 0;
    bool fits_memory = false;
    bool inside_wish = false;
};

// Keeps the rows whose depth equals the wish's, in profile order. A row that fails both tests is
// listed too, so the report can show what spoke against it; an empty list means that no row has
// this depth.
std::vector<Candidate> Candidates(LibraryState& lib, const DisplayProfile& profile,
                                  const ModeRequest& wish) {
    std::uint32_t reserved = lib.reservation.reserved_bytes;
    // The subtraction is unsigned: without the comparison, a reservation larger than the card's
    // memory would wrap to a huge number. With 1048576 bytes of memory and 2097152 reserved the
    // result is 0.
    std::uint32_t available = profile.card_memory > reserved ? profile.card_memory - reserved : 0;
    std::vector<Candidate> list;
    for (int i = 0; i < profile.mode_count && i < vidsyn::config::kMaxModes; ++i) {
        const ModeEntry& row = profile.modes[i];
        if (row.bpp != wish.bpp) continue;
        Candidate c;
        c.row = i;
        c.lines_fit = vidsyn::service::LinesThatFit(
            available, vidsyn::service::LineSizeFor(row.bpp, row.width));
        // The extra lines count against memory like visible ones: a row of 768 lines with 16 extra
        // needs 784.
        c.lines_needed = static_cast<std::uint16_t>(row.height + lib.reservation.extra_lines);
        // Zero lines mean no fit whatever is needed; otherwise equality is enough, so 784 lines
        // fit where 784 are needed.
        c.fits_memory = c.lines_fit != 0 && c.lines_fit >= c.lines_needed;
        // Both directions must hold: for a wish of 1024x768, a row of 800x600 is inside and one of
        // 1280x720 is not.
        c.inside_wish = row.width <= wish.width && row.height <= wish.height;
        list.push_back(c);
    }
    return list;
}

void PrintWhy(Console& console, LibraryState& lib, const DisplayProfile& profile,
              const ModeRequest& wish, const ModeRequest& chosen) {
    std::ostream& out = console.out();
    out << "Why: the " << (lib.tv_active ? "TV" : "monitor") << " profile (monitor \""
        << profile.monitor_name << "\", " << profile.card_memory / 1024 << " KiB of video memory";
    if (lib.reservation.reserved_bytes || lib.reservation.extra_lines)
        out << ", " << lib.reservation.reserved_bytes << " bytes and "
            << lib.reservation.extra_lines << " extra lines reserved";
    out << ") offers at " << wish.bpp << " bits per pixel:\n";
    auto list = Candidates(lib, profile, wish);
    if (list.empty()) out << "  no mode of this depth\n";
    for (const Candidate& c : list) {
        const ModeEntry& row = profile.modes[c.row];
        char line[160];
        // Output beyond 159 characters is cut off. The strings built in the arguments live until
        // the call has ended, so their c_str() pointers stay valid for it.
        std::snprintf(line, sizeof line, "  %-14s %-16s %s; %s",
                      ModeText(row.width, row.height, row.bpp).c_str(),
                      ("\"" + std::string(row.name) + "\"").c_str(),
                      c.fits_memory ? ("fits in memory (" + std::to_string(c.lines_fit) +
                                       " lines, " + std::to_string(c.lines_needed) + " needed)")
                                          .c_str()
                                    : ("does not fit in memory (" + std::to_string(c.lines_fit) +
                                       " lines, " + std::to_string(c.lines_needed) + " needed)")
                                          .c_str(),
                      c.inside_wish ? "inside the wish" : "larger than the wish");
        out << line;
        // Two rows may share size and depth under different names, so the row index must match
        // cur_mode as well; the size test keeps a row that differs from the returned record from
        // being marked.
        if (row.width == chosen.width && row.height == chosen.height && row.bpp == chosen.bpp &&
            profile.cur_mode == c.row)
            out << "  <- set";
        out << "\n";
    }
}

}  // namespace

void ReportModeSet(Console& console, ModeRequest request) {
    LibraryState& lib = console.library();
    simpc::SimulatedPc& pc = console.pc();
    // The service gets a pointer to request and may change it, so the wish is copied first;
    // afterwards request is read as the mode chosen.
    const ModeRequest wish = request;
    const std::size_t posted_before = pc.posted_messages().size();
    std::int16_t result = VIDSYN(VIDSYN_SET_MODE, 0, &request);
    DisplayProfile& profile = vidsyn::ActiveProfile(lib);
    const auto& posted = pc.posted_messages();

    nlohmann::ordered_json messages = nlohmann::ordered_json::array();
    // Starting at the earlier count leaves out messages from previous commands. The list is built
    // once and serves both output forms.
    for (std::size_t i = posted_before; i < posted.size(); ++i)
        messages.push_back({{"window", posted[i].window},
                            {"message", posted[i].message},
                            {"word_param", posted[i].word_param},
                            {"long_param", posted[i].long_param}});
    if (console.json()) {
        nlohmann::ordered_json object;
        object["service"] = "SetMode";
        object["result"] = result;
        object["meaning"] = ResultMeaning(ResultKind::kMode, result);
        const nlohmann::ordered_json fields = ModeFields(&request);
        // Copied key by key so that the mode's fields stand beside "result" rather than in a
        // nested object; ordered_json keeps them in this order.
        for (auto it = fields.begin(); it != fields.end(); ++it) object[it.key()] = it.value();
        // Result 2 gives an object without "mode_name", so readers must expect the key to be
        // absent.
        if (result != 2) object["mode_name"] = profile.modes[profile.cur_mode].name;
        object["posted"] = messages;
        console.EmitJson(object);
        return;
    }
    std::ostream& out = console.out();
    out << "SetMode " << ModeText(wish.width, wish.height, wish.bpp) << " -> " << result << " "
        << ResultMeaning(ResultKind::kMode, result) << "\n";
    out << RecordLine({"mode", ModeFields(&request)}) << "\n";
    PrintWhy(console, lib, profile, wish, request);
    out << "Change messages posted: ";
    if (messages.empty())
        out << "none (no window registered)\n";
    else
        out << "\n";
    // The key names must match those used when the messages were collected above.
    for (const auto& m : messages)
        out << "  window " << Hex(m["window"], 4) << "  message " << Hex(m["message"], 4)
            << "  word " << Hex(m["word_param"], 4) << "  long " << Hex(m["long_param"], 8) << "\n";
}

}  // namespace vidsyn_tool
