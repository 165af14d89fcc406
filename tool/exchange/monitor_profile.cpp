// Deriving the library's view of a monitor from its EDID.
#include "tool/exchange/monitor_profile.h"

#include <algorithm>
#include <set>

#include "display_standards/known_timings.h"
#include "display_standards/modeline.h"
#include "display_standards/timing_formulas.h"
#include "tool/exchange/exchange_text.h"

namespace vidsyn_tool {

namespace {

std::string DeviceDesc(const display_standards::Edid& e) {
    for (const std::string& name : e.names)
        if (!name.empty()) return name.substr(0, kDeviceDescLength);
    return e.manufacturer + Format(" %04X", e.product);
}

// The zero default stands for "no size yet" in MaxResolution.
struct Size {
    int width = 0, height = 0;
};

// Every size the EDID lists, whether or not its timing can be a section.
std::vector<Size> ListedSizes(const display_standards::Edid& e) {
    std::vector<Size> sizes;
    for (const display_standards::DetailedTiming& d : e.detailed)
        sizes.push_back({d.timing.h_disp, d.timing.v_disp * (d.interlaced ? 2 : 1)});
    for (const display_standards::StandardTiming& s : e.standard)
        sizes.push_back({s.width, s.height});
    for (int i = 0; i < display_standards::kEstablishedTimingCount; ++i)
        if (e.established[i])
            sizes.push_back({display_standards::EstablishedTiming(i).width,
                             display_standards::EstablishedTiming(i).height});
    for (const display_standards::ExtensionTiming& t : e.extension_timings)
        sizes.push_back({t.timing.h_disp, t.frame_height});
    return sizes;
}

// The library reads MaxResolution as a width limit and a height limit: the widest and the
// tallest listed timing, each on its own, let every listed timing through.
std::string MaxResolution(const display_standards::Edid& e) {
    Size most;
    for (const Size& s : ListedSizes(e)) {
        most.width = std::max(most.width, s.width);
        most.height = std::max(most.height, s.height);
    }
    if (most.width <= 0 || most.height <= 0) return "";
    return std::to_string(most.width) + "," + std::to_string(most.height);
}

std::optional<std::string> Mode1(const display_standards::Edid& e) {
    if (!e.range) return std::nullopt;
    const display_standards::RangeLimits& r = *e.range;
    std::string text = Format("%d-%d,%d-%d", r.h_min_khz, r.h_max_khz, r.v_min_hz, r.v_max_hz);
    if (!e.detailed.empty()) {
        const display_standards::Timing& first = e.detailed[0].timing;
        text += std::string(",") + (first.h_negative ? "-" : "+") + "," +
                (first.v_negative ? "-" : "+");
    }
    return text;
}

std::string SectionName(const display_standards::Timing& t) {
    return std::to_string(t.h_disp) + "," + std::to_string(t.v_disp) + ",8";
}

class TimingList {
  public:
    explicit TimingList(MonitorProfile& profile) : profile_(profile) {}
    void Add(const display_standards::Timing& t, std::string source) {
        const std::string name = SectionName(t);
        profile_.timings.push_back({name, std::move(source), t, names_.insert(name).second});
    }
    void LeaveOut(const std::string& what, const std::string& why) {
        profile_.notes.push_back(what + " " + why + "; left out");
    }

  private:
    MonitorProfile& profile_;
    std::set<std::string> names_;
};

// Why a timing the EDID gives cannot be a TIMING.INI section (interlaced, porches longer than
// the blanking, a timing that does not hold together); empty when it can.
std::string SectionFault(const display_standards::Timing& t, bool interlaced) {
    if (interlaced) return "is interlaced; the library programs only progressive modes";
    if (t.h_bp < 0 || t.v_bp < 0)
        return Format(
            "has a front porch and sync longer than its blanking (%d + %d of %d pixels, "
            "%d + %d of %d lines)",
            t.h_fp, t.h_sync, t.h_total - t.h_disp, t.v_fp, t.v_sync, t.v_total - t.v_disp);
    if (std::string fault = display_standards::ModelineFault(t); !fault.empty())
        return "does not hold together: " + fault;
    return "";
}

void AddDetailed(const display_standards::Edid& e, TimingList& list) {
    for (const display_standards::DetailedTiming& d : e.detailed) {
        std::string source = Format("detailed timing %d", d.descriptor);
        if (d.descriptor == e.detailed[0].descriptor && e.preferred_timing)
            source += " (preferred)";
        if (const std::string fault = SectionFault(d.timing, d.interlaced); !fault.empty())
            list.LeaveOut(source, fault);
        else
            list.Add(d.timing, source);
    }
}

// The detailed timings of the extension blocks, or the formats they name by code: those
// marked native first, so that the native format names its size.
void AddExtensionTimings(const display_standards::Edid& e, bool detailed, TimingList& list) {
    for (bool native : {true, false})
        for (const display_standards::ExtensionTiming& t : e.extension_timings) {
            if (t.detailed != detailed || t.native != native) continue;
            if (const std::string fault = SectionFault(t.timing, t.interlaced); !fault.empty())
                list.LeaveOut(t.source, fault);
            else
                list.Add(t.timing, t.source);
        }
}

// A standard timing that is no DMT mode is worked out by GTF, or by CVT where an EDID 1.4's
// range limits say the monitor takes CVT timings.
void AddStandard(const display_standards::Edid& e, TimingList& list) {
    const display_standards::TimingMethod method = e.range && e.range->cvt
                                                       ? display_standards::TimingMethod::kCvt
                                                       : display_standards::TimingMethod::kGtf;
    for (const display_standards::StandardTiming& s : e.standard) {
        const std::string source =
            Format("standard timing %dx%d at %d Hz", s.width, s.height, s.refresh_hz);
        if (const display_standards::KnownTiming* dmt =
                display_standards::FindDmtTiming(s.width, s.height, s.refresh_hz))
            list.Add(display_standards::ToTiming(*dmt), source + ", " + dmt->source);
        else if (const auto t =
                     display_standards::GenerateTiming(s.width, s.height, s.refresh_hz, method))
            list.Add(*t, source + ", " + display_standards::TimingMethodName(method));
        else
            list.LeaveOut(source, std::string("has no ") +
                                      display_standards::TimingMethodName(method) + " timing");
    }
}

void AddEstablished(const display_standards::Edid& e, TimingList& list) {
    for (int i = 0; i < display_standards::kEstablishedTimingCount; ++i) {
        if (!e.established[i]) continue;
        const display_standards::KnownTiming& k = display_standards::EstablishedTiming(i);
        const std::string source =
            Format("established timing %dx%d at %d Hz%s, %s", k.width, k.height, k.refresh_hz,
                   k.interlaced ? " interlaced" : "", k.source);
        if (k.interlaced)
            list.LeaveOut(source, "is interlaced; the library programs only progressive modes");
        else
            list.Add(display_standards::ToTiming(k), source);
    }
}

}  // namespace

MonitorProfile DeriveMonitorProfile(const display_standards::Edid& edid) {
    MonitorProfile profile;
    profile.device_desc = DeviceDesc(edid);
    profile.manufacturer = edid.manufacturer;
    profile.product = edid.product;
    profile.max_resolution = MaxResolution(edid);
    profile.mode1 = Mode1(edid);
    TimingList list(profile);
    AddDetailed(edid, list);
    AddExtensionTimings(edid, true, list);
    AddStandard(edid, list);
    AddEstablished(edid, list);
    AddExtensionTimings(edid, false, list);
    profile.notes.insert(profile.notes.begin(), edid.notes.begin(), edid.notes.end());
    return profile;
}

}  // namespace vidsyn_tool
