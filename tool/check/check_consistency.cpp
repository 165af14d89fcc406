// Consistency of the profile files, mode by mode and monitor by monitor. Every value is read
// with the library's reader and number parser, and every frequency with its own timing
// operations on a probe profile that holds the one mode under test.
#include "tool/check/check_consistency.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>

#include "simpc/clock_synth.h"
#include "tool/base/frequency_text.h"
#include "vidsyn/config/card_identification.h"
#include "vidsyn/config/mode_table.h"
#include "vidsyn/config/timing_reader.h"
#include "vidsyn/hardware/clock_dac.h"
#include "vidsyn/profile/profile_reader.h"
#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/records/display_profile.h"
#include "vidsyn/records/library_state.h"

namespace vidsyn_tool {

namespace {

using vidsyn::DisplayProfile;
using vidsyn::LibraryState;
using vidsyn::TimingParams;
namespace profile = vidsyn::profile;

constexpr std::uint16_t kValueBuffer = vidsyn::kSectionBufferSize;
constexpr char kAbsent[] = "\x01";  // a default that no profile file holds
// A pixel clock this far from the timing's is worth a word (the tolerance of published
// monitor timings); this far, the monitor is driven well away from the timing it expects.
constexpr double kClockTolerancePercent = 0.5;
// Taken together with the tolerance above, a clock 0.3 % off is passed over, one 3 % off is a
// warning and one 6 % off is an error. The sign of the deviation does not matter.
constexpr double kClockErrorPercent = 5.0;

// Cuts the text at 511 characters, since snprintf never writes past the buffer. The arguments go
// straight to a C format, so a std::string has to be passed as c_str() and the integer types must
// fit their conversions.
std::string Printf(const char* format, auto... args) {
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// The padding keeps the zeros after the point: 60005 gives "60.005" and 800 gives "0.800".
std::string Thousandths(std::uint32_t value) {
    return Printf("%u.%03u", value / 1000, value % 1000);
}

// A timing key of TIMING.INI, how bad its absence is, and what its absence means.
struct TimingKey {
    const char* key;
    Severity missing;
};

// CheckUnknownTimingKeys reports whatever key is not in this table, so a timing key that the
// library learns to read has to be added here, or correct files will draw a warning. The severity
// counts when the key is absent; kNote means that the absence is not reported at all.
const TimingKey kTimingKeys[] = {
    {"H_TOTAL", Severity::kError},  {"H_DISP", Severity::kError},  {"H_FP", Severity::kWarning},
    {"H_SYNC", Severity::kError},   {"H_BP", Severity::kWarning},  {"H_SYNC_POL", Severity::kNote},
    {"V_TOTAL", Severity::kError},  {"V_DISP", Severity::kError},  {"V_FP", Severity::kWarning},
    {"V_SYNC", Severity::kError},   {"V_BP", Severity::kWarning},  {"V_SYNC_POL", Severity::kNote},
    {"DISP_SKEW", Severity::kNote}, {"HOR_SKEW", Severity::kNote}, {"Hz", Severity::kError},
    {"MHz", Severity::kError},
};

// Picks the smaller enumerator, which is the worse one as long as Severity is declared from the
// gravest to the mildest.
Severity Worse(Severity a, Severity b) {
    return a < b ? a : b;
}

// The table ends at the entry with id 0, so that entry must be there. Ids 3 and 7 would give "3
// and 7".
std::string KnownIds(const vidsyn::hardware::HandlerEntry* table) {
    std::string ids;
    for (const auto* e = table; e->id != 0; ++e)
        ids += (ids.empty() ? "" : " and ") + std::to_string(e->id);
    return ids;
}

class ConsistencyChecker {
  public:
    // The probe starts as a copy of the monitor profile, so the checks can change its mode and
    // monitor name without touching the profile the library works with.
    ConsistencyChecker(LibraryState& lib, const InstallationFiles& files, Findings& findings)
        : lib_(lib),
          files_(files),
          findings_(findings),
          probe_(std::make_unique<DisplayProfile>(lib.monitor_profile)) {}

    // The order matters at the end: CheckMode collects the modes in unsound_timing_, and
    // CheckMonitorSections leaves those out. Without a card file there are no offered modes, so
    // everything about modes is skipped, while the versions and the monitor aliases are still
    // checked.
    void Run() {
        for (const CheckedFile* f : {files_.card, files_.monitor, files_.timing})
            if (f) CheckVersion(*f);
        if (files_.card) CheckCard();
        if (files_.monitor) {
            CheckAliases();
            CheckIdentifiedMonitor();
        }
        if (!files_.card) return;
        const auto offered = OfferedModes();
        for (const auto& [name, line] : offered) CheckMode(name, line);
        CheckScriptSections(offered);
        if (files_.monitor && files_.timing) CheckMonitorSections();
    }

  private:
    // --- Reading through the library.

    std::optional<std::string> Read(const CheckedFile& f, const std::string& section,
                                    const std::string& key, std::uint16_t size = kValueBuffer) {
        // The reader is given a default that no file holds, so getting it back means the key was
        // not found. An empty result is therefore different from nullopt: the key is there but has
        // no value. The size caps the value, which lets a caller read through a buffer as small as
        // a card value's.
        std::vector<char> buffer(size, '\0');
        profile::ProfileGetString(lib_, section.c_str(), key.c_str(), kAbsent, buffer.data(), size,
                                  f.text.dos_path().c_str());
        if (std::string(buffer.data()) == kAbsent) return std::nullopt;
        return std::string(buffer.data());
    }
    bool HasSection(const CheckedFile& f, const std::string& section) {
        // A section whose header is there but which lists nothing counts as absent here;
        // MissingSection tells the two apart.
        return !ListSection(lib_, section, f.text.dos_path()).empty();
    }
    // Returns the default when the text holds no number. A number with a point comes back in
    // thousandths and one without as written, so "1.0" gives 1000 and "1" gives 1.
    std::int32_t Number(const std::string& text, std::int32_t default_value) {
        return profile::ParseNumber(lib_, text.c_str(), default_value);
    }

    void Add(Severity severity, const CheckedFile& f, int line, std::string message) {
        findings_.Add(severity, f.text.name(), line, std::move(message));
    }
    bool Explained(const CheckedFile& f, const std::string& section, const std::string& key) {
        // The checks pass an empty key to ask about the section as a whole.
        return findings_.Explained(f.text.name(), section, key);
    }

    // Puts one mode in the probe profile as its current mode, under the given monitor name.
    void Probe(const std::string& name, const std::string& monitor) {
        DisplayProfile& p = *probe_;
        p.modes[0] = {};
        profile::CopyText(p.modes[0].name, name.c_str(), vidsyn::kModeNameSize);
        vidsyn::config::ParseModeName(lib_, name.c_str(), p.modes[0].width, p.modes[0].height,
                                      p.modes[0].bpp);
        p.modes[1] = {};
        p.mode_count = 1;
        p.cur_mode = 0;
        p.cur_width = p.modes[0].width;
        p.cur_height = p.modes[0].height;
        p.cur_bpp = p.modes[0].bpp;
        profile::CopyText(p.monitor_name, monitor.c_str(), vidsyn::kMonitorNameSize);
    }

    // --- Files and card.

    void CheckVersion(const CheckedFile& f) {
        if (Explained(f, "VERSION", "ver")) return;
        // An absent key is treated as "0" and so fails the test below. The division accepts the
        // whole range from 1.000 to 1.999: "1.0" reads as 1000 and passes, while "1" reads as 1,
        // gives 0 and is reported as version 0.001.
        const auto value = Read(f, "VERSION", "ver", vidsyn::config::kCardValueSize);
        const std::int32_t version = Number(value.value_or("0"), 0);
        if (version / 1000 == 1) return;
        const std::string effect =
            ". With any other version the library takes the file for another format and reads no "
            "card data, so no mode set lights the screen";
        if (!value) {
            Add(Severity::kError, f, f.text.EntryLine("VERSION", "ver"),
                "the file has no \"VERSION\" section with ver=1.0" + effect);
            return;
        }
        // The size is negated as an unsigned number because the lowest 32-bit value has no
        // positive counterpart. A version of -1500 prints as "-1.500", with the sign put in front
        // separately.
        const std::uint32_t size = version < 0 ? 0u - static_cast<std::uint32_t>(version)
                                               : static_cast<std::uint32_t>(version);
        Add(Severity::kError, f, f.text.EntryLine("VERSION", "ver"),
            "ver=" + *value + " reads as format version " + (version < 0 ? "-" : "") +
                Thousandths(size) +
                " (a number with a point is read in thousandths, one without as written), but "
                "the library wants version 1, written 1.0" +
                effect);
    }

    void CheckCard() {
        const CheckedFile& card = *files_.card;
        std::string missing;
        for (const char* key : {"card_id", "ram", "dac", "pll", "processor"})
            if (!Explained(card, "CARD", key) &&
                !Read(card, "CARD", key, vidsyn::config::kCardValueSize))
                missing += (missing.empty() ? "" : ", ") + std::string(key);
        if (!missing.empty())
            Add(Severity::kError, card, card.text.EntryLine("CARD", "card_id"),
                "section [CARD] lacks " + missing +
                    ": the library keeps what it knew before for each of them");
        CheckHandler("dac", vidsyn::hardware::DacHandlerTable, "DAC");
        CheckHandler("pll", vidsyn::hardware::PixelClockHandlerTable, "clock synthesizer");
        for (const char* key : {"tv_monitor_pal", "tv_monitor_ntsc"}) {
            const auto name = Read(card, "CARD", key, vidsyn::kMonitorNameSize);
            if (!name || !files_.monitor || Explained(card, "CARD", key)) continue;
            if (!ModesOf(*name).empty()) continue;
            Add(Severity::kError, card, card.text.EntryLine("CARD", key),
                std::string(key) + " names the monitor \"" + *name +
                    "\", which MONITOR.INI "
                    "has no section (or alias) for: the TV output offers no modes");
        }
    }

    void CheckHandler(const char* key, const vidsyn::hardware::HandlerEntry* table,
                      const char* what) {
        const CheckedFile& card = *files_.card;
        const auto value = Read(card, "CARD", key, vidsyn::config::kCardValueSize);
        // A missing key is left to CheckCard, which lists it with the others.
        if (!value || Explained(card, "CARD", key)) return;
        // A value without a number falls back to 0xFFFF, which becomes -1 as a 16-bit id and is
        // then looked up like any other.
        const auto id = static_cast<std::int16_t>(Number(*value, 0xFFFF));
        if (vidsyn::hardware::FindHandler(table, id)) return;
        Add(Severity::kError, card, card.text.EntryLine("CARD", key),
            std::string(key) + "=" + *value + " is not a " + what +
                " the library can program (it knows " + KnownIds(table) +
                "): every mode set stops before the clock with the screen dark");
    }

    // --- Monitors.

    // The modes a monitor's section lists, after its "MONITOR" alias.
    std::vector<std::string> ModesOf(const std::string& monitor) {
        // Follows one alias and no further: if the target is itself the name of another alias,
        // that one is not looked up. An empty alias leaves the monitor's own name as the section.
        // Needs a loaded MONITOR.INI.
        std::string section = monitor;
        if (auto alias = Read(*files_.monitor, "MONITOR", monitor, 128); alias && !alias->empty())
            section = *alias;
        return ListSection(lib_, section, files_.monitor->text.dos_path());
    }

    void CheckAliases() {
        const CheckedFile& mon = *files_.monitor;
        const ProfileText::Header* h = mon.text.FindHeader("MONITOR");
        if (!h) return;
        // FindHeader returns a pointer into headers(), so the distance from its start is the index
        // that WrittenEnd() wants.
        const std::size_t index = static_cast<std::size_t>(h - mon.text.headers().data());
        for (const ProfileText::Entry& e :
             mon.text.Entries(h->text_start, mon.text.WrittenEnd(index))) {
            // The entries come from the written text, but each target is read again through the
            // library. A line that the library does not find under its key is passed over, because
            // it does not act as an alias.
            if (Explained(mon, "MONITOR", e.key)) continue;
            const auto target = Read(mon, "MONITOR", e.key, 128);
            if (!target || HasSection(mon, *target)) continue;
            Add(Severity::kError, mon, e.line,
                "the alias of monitor \"" + e.key + "\" points to section [" + *target +
                    "], which MONITOR.INI does not have (or which lists nothing): that monitor "
                    "gets no modes");
        }
    }

    // The monitor the library identified must have a section that lists modes. On the
    // INSTALL.INI path the name comes from there, and the finding goes to its line.
    void CheckIdentifiedMonitor() {
        const std::string name = lib_.monitor_profile.monitor_name;
        // Without an identified monitor there is nothing to look for, so an empty name gives no
        // finding.
        if (name.empty() || !ModesOf(name).empty()) return;
        const CheckedFile* at = files_.monitor;
        int line = 0;
        if (files_.install) {
            if (Explained(*files_.install, "card1", "monitor")) return;
            at = files_.install;
            line = at->text.EntryLine("card1", "monitor");
        }
        Add(Severity::kError, *at, line,
            "the library identifies the monitor as \"" + name +
                "\", but MONITOR.INI has no "
                "section of that name that lists modes, nor an alias for it in [MONITOR]: the "
                "monitor profile has no modes");
    }

    // --- Modes.

    // The modes RESOLUTIONS offers (value exactly 1), with their lines; a value that is
    // neither 1 nor 0 is reported.
    std::vector<std::pair<std::string, int>> OfferedModes() {
        const CheckedFile& card = *files_.card;
        std::vector<std::pair<std::string, int>> offered;
        for (const std::string& line : ListSection(lib_, "RESOLUTIONS", card.text.dos_path())) {
            // A line without an equals sign makes name equal to the whole line, since find()
            // returns npos, and is skipped as no mode entry.
            const std::string name = line.substr(0, line.find('='));
            if (name == line || Explained(card, "RESOLUTIONS", name)) continue;
            const auto value = Read(card, "RESOLUTIONS", name, 128);
            const int at = card.text.EntryLine("RESOLUTIONS", name);
            // The comparison is with the number as the library parses it, so "1.0" reads as 1000
            // and draws the warning, while a missing value counts as 0 and is passed over in
            // silence.
            const std::int32_t n = Number(value.value_or("0"), 0);
            if (n == 1)
                offered.push_back({name, at});
            else if (n != 0)
                Add(Severity::kWarning, card, at,
                    "RESOLUTIONS gives " + value.value_or("") + " for " + name +
                        ", which the "
                        "library reads as " +
                        std::to_string(n) +
                        ": it offers a mode only for "
                        "exactly 1, so this mode is not offered");
        }
        return offered;
    }

    // A mode's section the reader finds nothing in: an empty section is reported at its
    // header; one that is not there at all joins the list reported at RESOLUTIONS.
    void MissingSection(const CheckedFile& f, const std::string& what, const std::string& name,
                        const std::string& consequence, std::vector<std::string>& missing) {
        if (const ProfileText::Header* header = f.text.FindHeader(name)) {
            Add(Severity::kError, f, header->line,
                "section [" + name + "] of mode " + name + " is empty (it holds no key), so " +
                    consequence);
            return;
        }
        missing.push_back(what + " has no section [" + name + "], so " + consequence);
    }

    void CheckMode(const std::string& name, int resolutions_line) {
        Probe(name, lib_.monitor_profile.monitor_name);
        std::vector<std::string> missing;
        // These two flags also decide which detailed checks run at the end: the contents of a
        // section are examined only if the library can list it.
        const bool timing = files_.timing && HasSection(*files_.timing, name);
        const bool card_section = HasSection(*files_.card, name);
        if (files_.timing && !timing && !Explained(*files_.timing, name, ""))
            MissingSection(*files_.timing, "TIMING.INI", name,
                           "a mode set programs a timing of zeros", missing);
        if (!card_section && !Explained(*files_.card, name, ""))
            MissingSection(*files_.card, "the card file", name,
                           "a mode set stops after the timing registers with the screen dark",
                           missing);
        // Holds two parts at most, one for TIMING.INI and one for the card file. They go into a
        // single finding at the mode's RESOLUTIONS line.
        if (!missing.empty()) {
            std::string message = "mode " + name + " is offered here, but " + missing[0];
            if (missing.size() > 1) message += ", and " + missing[1];
            Add(Severity::kError, *files_.card, resolutions_line, message);
        }
        if (timing) CheckTiming(name);
        if (card_section) CheckPll(name);
    }

    void CheckTiming(const std::string& name) {
        const CheckedFile& t = *files_.timing;
        std::string missing;
        Severity severity = Severity::kNote;
        std::set<std::string> absent;
        for (const TimingKey& k : kTimingKeys) {
            if (Explained(t, name, k.key)) {
                absent.insert(k.key);
                continue;
            }
            if (Read(t, name, k.key)) continue;
            absent.insert(k.key);
            // A polarity or skew left out reads as 0, which is a value a file may mean.
            if (k.missing == Severity::kNote) continue;
            missing += (missing.empty() ? "" : ", ") + std::string(k.key);
            severity = Worse(severity, k.missing);
        }
        // A mode whose frequencies cannot be worked out is not checked against the limits of
        // the monitors that list it: its missing keys are what is wrong.
        for (const char* key : {"H_TOTAL", "V_TOTAL", "Hz", "MHz"})
            if (absent.count(key)) unsound_timing_.insert(FoldCase(name));
        if (!missing.empty())
            missing = "section [" + name + "] lacks " + missing + ", which the library reads as 0" +
                      (absent.count("MHz") ? " (without MHz the mode has no "
                                             "frequency at all)"
                                           : "");
        // A key the library does not read is often the missing one misspelt: one finding, at
        // the misspelt line, says both.
        if (!CheckUnknownTimingKeys(name, missing) && !missing.empty()) {
            const ProfileText::Header* h = t.text.FindHeader(name);
            Add(severity, t, h ? h->line : 0, missing);
        }
        TimingParams base;
        vidsyn::TimingScale scale;
        vidsyn::config::ReadTimingParams(lib_, *probe_, base, scale);
        CheckTotal(name, absent, {"H_TOTAL", "H_DISP", "H_FP", "H_SYNC", "H_BP"},
                   {base.h_total, base.h_disp, base.h_fp, base.h_sync, base.h_bp});
        CheckTotal(name, absent, {"V_TOTAL", "V_DISP", "V_FP", "V_SYNC", "V_BP"},
                   {base.v_total, base.v_disp, base.v_fp, base.v_sync, base.v_bp});
        if (!absent.count("Hz") && !absent.count("MHz") && !absent.count("H_TOTAL") &&
            !absent.count("V_TOTAL"))
            CheckNominalRefresh(name, base);
    }

    // Reports each key of the section that the library does not read, with the missing keys
    // (if any) added; true when there was one.
    bool CheckUnknownTimingKeys(const std::string& name, const std::string& missing) {
        const CheckedFile& t = *files_.timing;
        const ProfileText::Header* h = t.text.FindHeader(name);
        // Needs the section's header to exist; CheckTiming is reached only after the library has
        // listed keys in this section.
        const std::size_t index = static_cast<std::size_t>(h - t.text.headers().data());
        bool any = false;
        for (const ProfileText::Entry& e :
             t.text.Entries(h->text_start, t.text.WrittenEnd(index))) {
            bool known = false;
            for (const TimingKey& k : kTimingKeys) known = known || SameName(e.key, k.key);
            if (known || Explained(t, name, e.key)) continue;
            any = true;
            std::string message =
                "TIMING.INI has no key \"" + e.key + "\": the library never reads it";
            if (SameName(e.key, "H_SYNC_DELAY"))
                message += " here (it reads H_SYNC_DELAY from the card file)";
            // With keys missing, the finding is an error even where their absence alone would be a
            // warning, and each unknown key of the section carries the same list.
            Add(missing.empty() ? Severity::kWarning : Severity::kError, t, e.line,
                missing.empty() ? message : message + ", and " + missing);
        }
        return any;
    }

    // keys[0] is the total, keys[1..4] its parts; values in the same order.
    void CheckTotal(const std::string& name, const std::set<std::string>& absent,
                    std::initializer_list<const char*> keys, std::initializer_list<int> values) {
        const auto* k = keys.begin();
        const auto* v = values.begin();
        // One absent part is enough to stop, since it would enter the sum as 0 and give a second
        // finding for the same cause.
        for (const char* key : keys)
            if (absent.count(key)) return;
        // With H_DISP 640, H_FP 16, H_SYNC 96 and H_BP 48 the sum is 800 and matches an H_TOTAL of
        // 800. With H_BP 40 it is 792, and the finding goes to the line of the total.
        const int sum = v[1] + v[2] + v[3] + v[4];
        if (sum == v[0]) return;
        const CheckedFile& t = *files_.timing;
        Add(Severity::kError, t, t.text.EntryLine(name, k[0]),
            Printf("%s + %s + %s + %s = %d + %d + %d + %d = %d, but %s is %d", k[1], k[2], k[3],
                   k[4], v[1], v[2], v[3], v[4], sum, k[0], v[0]));
    }

    void CheckNominalRefresh(const std::string& name, const TimingParams& base) {
        const std::uint32_t h = vidsyn::config::HorizontalFrequency(lib_, *probe_, base);
        if (h == 0 || base.v_total <= 0) return;
        // The factor 1000 brings the rate into thousandths of a hertz, the unit of base.hz: a line
        // frequency of 31500 Hz over 525 lines gives 60000, or 60.000 Hz. The test above keeps a
        // total of zero out of the division.
        const std::uint32_t v = h * 1000u / static_cast<std::uint32_t>(base.v_total);
        const std::uint32_t hz = base.hz;
        const CheckedFile& t = *files_.timing;
        const int line = t.text.EntryLine(name, "Hz");
        const std::string said =
            "Hz=" + Thousandths(hz) + ", but the timing gives " +
            FrequencyText(h, static_cast<std::uint32_t>(base.v_total), FrequencyUnit::kHertz) +
            " (MHz over H_TOTAL and V_TOTAL)";
        // The library's own verdict on the refresh rate comes first. Its other codes, such as
        // those for the line frequency, fall through to the 1 % comparison: for Hz=60.0 that warns
        // below 59400 and above 60600 thousandths.
        const std::uint16_t code = vidsyn::config::CheckFrequencyLimits(lib_, *probe_, base);
        if (code == vidsyn::config::kRefreshTooHigh || code == vidsyn::config::kRefreshTooLow)
            Add(Severity::kError, t, line,
                said +
                    ": more than 10 % apart, so the library ignores every adjustment of this "
                    "mode and programs its base timing");
        else if (v * 100 < hz * 99 || v * 100 > hz * 101)
            Add(Severity::kWarning, t, line, said);
    }

    void CheckPll(const std::string& name) {
        const CheckedFile& card = *files_.card;
        if (Explained(card, name, "pll")) return;
        const auto value = Read(card, name, "pll");
        const ProfileText::Header* h = card.text.FindHeader(name);
        if (!value) {
            Add(Severity::kError, card, h ? h->line : 0,
                "section [" + name +
                    "] has no \"pll\" key: a mode set programs no pixel clock, "
                    "and the mode runs on the clock the mode before it left");
            return;
        }
        // A default that tells a missing number from a written 0.
        constexpr std::int32_t kNone = INT32_MIN;
        // The first call starts on the text, and each call with a null pointer goes on to the next
        // number in it. With three numbers the count goes to 1, 2 and 3, the following call
        // returns kNone, and the warning says 3 of 5.
        int count = profile::ParseNumber(lib_, value->c_str(), kNone) != kNone;
        while (count < 5 && profile::ParseNumber(lib_, nullptr, kNone) != kNone) ++count;
        const int line = card.text.EntryLine(name, "pll");
        if (count < 5) {
            Add(Severity::kWarning, card, line,
                "pll gives " + std::to_string(count) +
                    " of its 5 numbers (MHz, SR13, SR12, "
                    "SR15, SR18): the library writes 0 for each missing one");
            return;
        }
        CheckPixelClock(name, *value, line);
    }

    // The clock the pll values program on the card's synthesizer against TIMING.INI's MHz.
    void CheckPixelClock(const std::string& name, const std::string& pll, int line) {
        if (!files_.timing || Explained(*files_.timing, name, "MHz")) return;
        const auto mhz = Read(*files_.timing, name, "MHz");
        if (!mhz) return;
        const double asked = Number(*mhz, 0) / 1000.0;
        profile::ParseNumber(lib_, pll.c_str(), 0);  // the clock in MHz, for the reader only
        const auto sr13 = static_cast<std::uint8_t>(profile::ParseNumber(lib_, nullptr, 0));
        const auto sr12 = static_cast<std::uint8_t>(profile::ParseNumber(lib_, nullptr, 0));
        const double programmed = simpc::SynthesizerMhz(sr13, sr12);
        if (asked <= 0) return;
        // With a horizontal scale the CRT controller counts h_mul/h_div clocks a pixel, so the
        // dot clock must be the pixel clock times that for the monitor to get the timing's line
        // frequency; the pixels then run at the dot clock times h_div/h_mul.
        TimingParams base;
        vidsyn::TimingScale scale;
        vidsyn::config::ReadTimingParams(lib_, *probe_, base, scale);
        // The library takes a divisor of 0 as 1 (H_MUL=2 H_DIV=0 runs as 2/1).
        const unsigned divisor = scale.h_div == 0 ? 1u : scale.h_div;
        const bool scaled = scale.h_mul != divisor && scale.h_mul > 0;
        const double ratio = scaled ? static_cast<double>(scale.h_mul) / divisor : 1.0;
        const double needed = asked * ratio;
        const double off = (programmed / needed - 1.0) * 100.0;
        if (off > -kClockTolerancePercent && off < kClockTolerancePercent) return;
        auto mhz_text = [](double value) {
            return FrequencyText(value * 1e6, FrequencyUnit::kMegahertz);
        };
        std::string message = Printf(
            "the pll values SR13=0x%02X, SR12=0x%02X program %s on the "
            "card's clock synthesizer, %+.2f %% from the %s",
            sr13, sr12, mhz_text(programmed).c_str(), off, mhz_text(needed).c_str());
        message += scaled ? Printf(" that the mode needs (TIMING.INI's %s x H_MUL/H_DIV %u/%u%s)",
                                   mhz_text(asked).c_str(), scale.h_mul, scale.h_div,
                                   scale.h_div == 0 ? ", a divisor of 0 counting as 1" : "")
                          : std::string(" that TIMING.INI gives");
        if (base.h_total > 0)
            message +=
                ": the monitor gets " +
                FrequencyText(programmed / ratio * 1e6 / base.h_total, FrequencyUnit::kKilohertz) +
                " instead of " +
                FrequencyText(asked * 1e6 / base.h_total, FrequencyUnit::kKilohertz);
        Add(off > -kClockErrorPercent && off < kClockErrorPercent ? Severity::kWarning
                                                                  : Severity::kError,
            *files_.card, line, message);
    }

    void CheckScriptSections(const std::vector<std::pair<std::string, int>>& offered) {
        const CheckedFile& card = *files_.card;
        if (!HasSection(card, "REGDEF") && !Explained(card, "REGDEF", ""))
            Add(Severity::kError, card, 0,
                "the card file has no [REGDEF] section: every mode set stops after the timing "
                "registers with the screen dark");
        std::set<std::string> reported;
        for (const auto& [name, line] : offered) {
            // The probe serves here just to get the color depth out of the mode name, so no
            // monitor is named.
            Probe(name, "");
            const char* depth = profile::PixelDepthName(probe_->cur_bpp);
            // One finding is enough for each depth section: if 640x480x8 and 800x600x8 are both
            // offered, the first of them is named as the example. A depth without a section name
            // is skipped.
            if (!depth || !*depth || reported.count(depth)) continue;
            reported.insert(depth);
            if (HasSection(card, depth) || Explained(card, depth, "")) continue;
            Add(Severity::kError, card, 0,
                std::string("the card file has no [") + depth + "] section: every mode set of " +
                    std::to_string(probe_->cur_bpp) + " bits per pixel (such as " + name +
                    ") stops after the timing registers with the screen dark");
        }
    }

    // --- Monitor sections and their limits.

    void CheckMonitorSections() {
        const CheckedFile& mon = *files_.monitor;
        std::set<std::string> done;
        for (const ProfileText::Header& h : mon.text.headers()) {
            // These two sections hold the format version and the aliases, not a monitor's modes.
            if (SameName(h.name, "VERSION") || SameName(h.name, "MONITOR")) continue;
            // The checks read by section name, so a repeated header would give the same findings
            // again; the first one supplies the line.
            if (!done.insert(FoldCase(h.name)).second) continue;
            CheckMonitorSection(h);
        }
    }

    void CheckMonitorSection(const ProfileText::Header& h) {
        const CheckedFile& mon = *files_.monitor;
        const auto listing = ListSection(lib_, h.name, mon.text.dos_path());
        if (listing.empty()) return;
        const bool max = Read(mon, h.name, "maxKHz").has_value();
        const bool min = Read(mon, h.name, "minKHz").has_value();
        // If both limits are missing, maxKHz is the one named. The modes are not checked after
        // this finding, but they are if the missing limit has already been explained.
        if ((!max || !min) && !Explained(mon, h.name, max ? "minKHz" : "maxKHz")) {
            Add(Severity::kWarning, mon, h.line,
                "monitor section [" + h.name + "] gives no " + (max ? "minKHz" : "maxKHz") +
                    ": the library's limit check fails for every mode of this monitor, so it "
                    "ignores the monitor's and the user's adjustments");
            return;
        }
        for (const std::string& line : listing) {
            const std::string name = ListedModeName(line);
            // The listing also holds keys such as maxKHz; a mode name is recognized by its leading
            // digit.
            if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
            if (Explained(mon, h.name, name) || !Offered(name)) continue;
            // Without a complete timing the frequencies would be worked out from zeros, and
            // CheckMode has already reported the cause.
            if (!HasSection(*files_.timing, name) || unsound_timing_.count(FoldCase(name)))
                continue;
            CheckListedMode(h.name, name);
        }
    }

    bool Offered(const std::string& name) {
        const auto value = Read(*files_.card, "RESOLUTIONS", name, 128);
        return value && Number(*value, 0) == 1;
    }

    void CheckListedMode(const std::string& monitor, const std::string& name) {
        Probe(name, monitor);
        TimingParams adjusted, base;
        vidsyn::TimingScale scale;
        vidsyn::config::ReadAdjustedTiming(lib_, *probe_, adjusted, base, scale);
        const std::uint16_t base_code = vidsyn::config::CheckFrequencyLimits(lib_, *probe_, base);
        const std::uint16_t adjusted_code =
            vidsyn::config::CheckFrequencyLimits(lib_, *probe_, adjusted);
        const CheckedFile& mon = *files_.monitor;
        const int line = mon.text.EntryLine(monitor, name);
        const std::uint32_t h_base = vidsyn::config::HorizontalFrequency(lib_, *probe_, base);
        const auto limit = [&](const char* key) {
            return static_cast<std::uint32_t>(Number(Read(mon, monitor, key).value_or("0"), 0));
        };
        using vidsyn::config::kAboveMaxKhz;
        using vidsyn::config::kBelowMinKhz;
        if (base_code == kAboveMaxKhz || base_code == kBelowMinKhz) {
            const bool above = base_code == kAboveMaxKhz;
            const std::uint32_t khz = limit(above ? "maxKHz" : "minKHz");
            Add(Severity::kError, mon, line,
                "mode " + name + " runs at " + FrequencyText(h_base, 1, FrequencyUnit::kKilohertz) +
                    ", " + (above ? "above" : "below") + " this monitor's " +
                    (above ? "maxKHz=" : "minKHz=") + std::to_string(khz) + " (the library " +
                    (above ? "allows up to " : "allows down to ") +
                    FrequencyText(khz * 1010ull, 1, FrequencyUnit::kKilohertz) +
                    "): a mode set drives the monitor out of its range");
            return;
        }
        if (base_code != vidsyn::config::kWithinLimits) return;  // Hz: reported per mode
        if (adjusted_code == kAboveMaxKhz || adjusted_code == kBelowMinKhz)
            Add(Severity::kWarning, mon, line,
                "the adjustment of mode " + name + " takes it to " +
                    FrequencyText(vidsyn::config::HorizontalFrequency(lib_, *probe_, adjusted), 1,
                                  FrequencyUnit::kKilohertz) +
                    ", outside this monitor's limits: the library ignores the adjustment "
                    "and programs the base timing");
    }

    LibraryState& lib_;
    // Held by reference, so the struct and the files it points to must stay alive until Run()
    // returns.
    const InstallationFiles& files_;
    Findings& findings_;
    std::unique_ptr<DisplayProfile> probe_;
    std::set<std::string> unsound_timing_;  // modes without totals or clock, folded names
};

}  // namespace

std::string ListedModeName(const std::string& line) {
    char name[128];
    // Takes the line apart with the library's own text helpers before cutting at the equals sign.
    // The buffer limits the name, and a line with nothing usable gives an empty string, which
    // CheckMonitorSection skips.
    profile::CopyValue(name, profile::SkipSeparators(line.c_str()), sizeof name);
    std::string text = name;
    return text.substr(0, text.find('='));
}

std::vector<std::string> ListSection(LibraryState& lib, const std::string& section,
                                     const std::string& path) {
    std::vector<char> buffer(kValueBuffer, '\0');
    std::vector<std::string> lines;
    // A null key asks for the whole section. A return of 0 covers a missing file, a missing
    // section and an empty one alike, so callers cannot tell these apart from the empty list.
    if (profile::ProfileGetString(lib, section.c_str(), nullptr, "", buffer.data(), kValueBuffer,
                                  path.c_str()) == 0)
        return lines;
    // The lines lie one after another, each closed by a zero byte, and an empty string ends them;
    // the step of size + 1 moves over the closing byte.
    for (const char* p = buffer.data(); *p; p += std::string(p).size() + 1) lines.push_back(p);
    return lines;
}

void CheckConsistency(LibraryState& lib, const InstallationFiles& files, Findings& findings) {
    // The checker lives for this one call. Findings must already hold what the trap check
    // recorded, since the checks ask it what has been explained.
    ConsistencyChecker(lib, files, findings).Run();
}

}  // namespace vidsyn_tool
