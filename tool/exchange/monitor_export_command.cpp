// The monitor export command: the monitor devnode's registry values and the TIMING.INI
// sections the library reads on the machine, gathered into an EDID.
#include "tool/exchange/monitor_export_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>

#include "display_standards/edid_edit.h"
#include "display_standards/edid_writer.h"
#include "simpc/machine_config.h"
#include "tool/base/output_file.h"
#include "tool/exchange/edid_export.h"
#include "tool/exchange/edid_output.h"
#include "tool/exchange/exchange_text.h"
#include "tool/exchange/kept_edid.h"
#include "tool/exchange/mode1_value.h"
#include "tool/exchange/modeline_commands.h"
#include "tool/exchange/monitor_install.h"
#include "tool/exchange/monitor_profile.h"
#include "tool/machine/machine_session.h"
#include "vidsyn/config/timing_reader.h"
#include "vidsyn/profile/profile_locations.h"
#include "vidsyn/profile/profile_reader.h"
#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/records/display_profile.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/records/profile_state.h"

namespace vidsyn_tool {

namespace {

using display_standards::CoverListedTimings;
using display_standards::DescriptorFault;
using display_standards::DetailedTiming;
using display_standards::EdidBytes;
using display_standards::EdidReadResult;
using display_standards::kEdidDescriptorSize;
using display_standards::kEdidFirstDescriptor;
using display_standards::ReadEdid;
using display_standards::SealEdidBlocks;
using display_standards::SetEdidName;
using display_standards::SetEdidRanges;
using display_standards::WriteDetailedTiming;

using vidsyn::DisplayProfile;
using vidsyn::LibraryState;

// The section names of TIMING.INI that name a mode (three numbers), in file order.
std::vector<std::string> ModeSections(const std::string& text) {
    std::vector<std::string> names;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::string trimmed = TrimmedText(line);
        const std::size_t close = trimmed.find(']');
        if (trimmed.empty() || trimmed[0] != '[' || close == std::string::npos) continue;
        const std::string name = trimmed.substr(1, close - 1);
        if (std::count(name.begin(), name.end(), ',') == 2 &&
            std::isdigit(static_cast<unsigned char>(name[0])))
            names.push_back(name);
    }
    return names;
}

}  // namespace

std::optional<display_standards::Timing> SectionTiming(LibraryState& lib, const std::string& name) {
    static DisplayProfile probe;  // a copy of the monitor profile with one row of that name
    probe = lib.monitor_profile;
    std::snprintf(probe.modes[0].name, sizeof probe.modes[0].name, "%s", name.c_str());
    probe.cur_mode = 0;
    vidsyn::TimingParams r;
    vidsyn::TimingScale scale;
    if (vidsyn::config::ReadTimingParams(lib, probe, r, scale) != 0) return std::nullopt;
    char value[vidsyn::kSectionBufferSize];
    const std::string path = vidsyn::profile::ProfileFilePath(
        lib, probe, vidsyn::profile::ProfileFile::kTimingFile, nullptr);
    if (vidsyn::profile::ProfileGetString(lib, name.c_str(), "MHz", "", value, sizeof value,
                                          path.c_str()) == 0)
        return std::nullopt;
    const std::int32_t khz = vidsyn::profile::ParseNumber(lib, value, 0);
    // An EDID carries neither the skews nor a refresh of its own.
    display_standards::Timing t =
        TimingFromRecord(r, khz > 0 ? static_cast<std::uint32_t>(khz) : 0);
    t.disp_skew = t.hor_skew = 0;
    t.refresh_millihertz.reset();
    if (!ModelineFault(t).empty()) return std::nullopt;
    return t;
}

namespace {

// Where the field of that index (0-based) of a comma-separated text starts; npos when the
// text has fewer fields.
std::size_t FieldStart(const std::string& text, int index) {
    std::size_t at = 0;
    for (int i = 0; i < index; ++i) {
        at = text.find(',', at);
        if (at == std::string::npos) return at;
        ++at;
    }
    return at;
}

bool SameTiming(const display_standards::Timing& a, const display_standards::Timing& b) {
    return a.h_disp == b.h_disp && a.h_fp == b.h_fp && a.h_sync == b.h_sync &&
           a.h_total == b.h_total && a.v_disp == b.v_disp && a.v_fp == b.v_fp &&
           a.v_sync == b.v_sync && a.v_total == b.v_total && a.h_negative == b.h_negative &&
           a.v_negative == b.v_negative && a.pixel_khz == b.pixel_khz;
}

// The machine's timings for the monitor: every TIMING.INI mode section that fits inside
// MaxResolution and whose frequencies lie in Mode1's ranges, each timing once; those of
// MaxResolution's size first, then the larger before the smaller.
std::vector<display_standards::Timing> MonitorTimings(
    LibraryState& lib, const std::string& file_text, int max_width, int max_height,
    const std::optional<display_standards::FrequencyRanges>& ranges,
    std::vector<std::string>& notes) {
    std::vector<display_standards::Timing> timings, native_left_out;
    for (const std::string& name : ModeSections(file_text)) {
        const auto t = SectionTiming(lib, name);
        if (!t) continue;
        if (max_width > 0 && (t->h_disp > max_width || t->v_disp > max_height)) continue;
        if (std::any_of(timings.begin(), timings.end(),
                        [&](const display_standards::Timing& e) { return SameTiming(e, *t); }))
            continue;
        if (ranges) {
            const display_standards::RangeCheck check = display_standards::CheckRanges(*ranges, *t);
            if (!check.takes()) {
                if (t->h_disp == max_width && t->v_disp == max_height)
                    native_left_out.push_back(*t);
                notes.push_back(Format(
                    "[%s] (%.3f kHz, %.3f Hz) lies outside Mode1's ranges; "
                    "left out",
                    name.c_str(), check.line_hz / 1000.0, check.refresh_millihertz / 1000.0));
                continue;
            }
        }
        timings.push_back(*t);
    }
    // An EDID without a timing has no preferred one: when Mode1 takes none, the MaxResolution
    // timings are written all the same, and the range limits widened to them.
    if (timings.empty() && !native_left_out.empty()) {
        timings = native_left_out;
        notes.push_back(
            Format("Mode1's ranges take no timing of TIMING.INI: the MaxResolution "
                   "%d,%d timing is written all the same",
                   max_width, max_height));
    }
    auto rank = [&](const display_standards::Timing& t) {
        const bool native = t.h_disp == max_width && t.v_disp == max_height;
        return std::make_pair(native ? 0 : 1, -static_cast<long>(t.h_disp) * t.v_disp);
    };
    std::stable_sort(timings.begin(), timings.end(),
                     [&](const display_standards::Timing& a, const display_standards::Timing& b) {
                         return rank(a) < rank(b);
                     });
    if (max_width > 0 && (timings.empty() || rank(timings[0]).first != 0))
        notes.push_back(
            Format("TIMING.INI has no timing of the MaxResolution %d,%d within "
                   "Mode1: the EDID's first timing is another",
                   max_width, max_height));
    return timings;
}

// The kept EDID with what the machine changed since it was installed: the name when DeviceDesc
// is another, the range limits when Mode1's are, the first detailed timing's polarities when
// Mode1's are, and each detailed timing of the base block whose TIMING.INI section now holds
// other values. Everything else stays byte for byte.
EdidBytes FromKeptEdid(EdidBytes bytes, LibraryState& lib, const MonitorRegistryEntries& entries,
                       std::vector<std::string>& notes) {
    const EdidReadResult read = ReadEdid(bytes);
    if (!read.edid) return bytes;
    const MonitorProfile kept = DeriveMonitorProfile(*read.edid);
    std::string error;
    if (entries.device_desc && *entries.device_desc != kept.device_desc) {
        const std::string name = entries.device_desc->substr(0, 13);
        if (name.size() < entries.device_desc->size())
            notes.push_back("DeviceDesc \"" + *entries.device_desc +
                            "\" is longer than the 13 characters of the EDID's name: written "
                            "as \"" +
                            name + "\"");
        if (!SetEdidName(bytes, name, error)) notes.push_back("DeviceDesc not written: " + error);
    }
    if (entries.mode1 && entries.mode1 != kept.mode1) {
        const auto now = ReadMode1Ranges(*entries.mode1);
        const auto before = kept.mode1 ? ReadMode1Ranges(*kept.mode1) : std::nullopt;
        if (now &&
            (!before || now->h_min_khz != before->h_min_khz ||
             now->h_max_khz != before->h_max_khz || now->v_min_hz != before->v_min_hz ||
             now->v_max_hz != before->v_max_hz) &&
            !SetEdidRanges(bytes, {now->h_min_khz, now->h_max_khz, now->v_min_hz, now->v_max_hz, 0},
                           error))
            notes.push_back("Mode1's ranges not written: " + error);
        // Mode1's polarities are the first detailed timing's.
        const std::size_t third = FieldStart(*entries.mode1, 2);
        if (third != std::string::npos && !read.edid->detailed.empty()) {
            const std::string pol = TrimmedText(entries.mode1->substr(third));
            std::uint8_t* d = bytes.data() + kEdidFirstDescriptor +
                              static_cast<std::size_t>(read.edid->detailed[0].descriptor - 1) *
                                  kEdidDescriptorSize;
            if ((pol.rfind("+,", 0) == 0 || pol.rfind("-,", 0) == 0) && pol.size() >= 3 &&
                (pol[2] == '+' || pol[2] == '-') && (d[17] & 0x18) == 0x18) {
                const std::uint8_t flags = static_cast<std::uint8_t>(
                    (d[17] & ~0x06) | (pol[2] == '+' ? 0x04 : 0) | (pol[0] == '+' ? 0x02 : 0));
                if (flags != d[17]) {
                    d[17] = flags;
                    SealEdidBlocks(bytes);
                }
            }
        }
    }
    for (const DetailedTiming& d : read.edid->detailed) {
        if (d.interlaced) continue;
        const std::string name =
            std::to_string(d.timing.h_disp) + "," + std::to_string(d.timing.v_disp) + ",8";
        const auto owner = std::find_if(kept.timings.begin(), kept.timings.end(),
                                        [&](const MonitorTiming& t) { return t.name == name; });
        if (owner == kept.timings.end() || !owner->section || !SameTiming(owner->timing, d.timing))
            continue;
        const auto now = SectionTiming(lib, name);
        if (!now || !DescriptorFault(*now).empty()) continue;
        std::uint8_t* slot = bytes.data() + kEdidFirstDescriptor +
                             static_cast<std::size_t>(d.descriptor - 1) * kEdidDescriptorSize;
        std::uint8_t written[kEdidDescriptorSize];
        std::copy(slot, slot + kEdidDescriptorSize, written);
        WriteDetailedTiming(*now, written);
        // The image size and border are the monitor's, not the timing's.
        std::copy(slot + 12, slot + 17, written + 12);
        // The polarities are Mode1's for the first; the interlace and sync kind bits stay.
        written[17] = static_cast<std::uint8_t>((slot[17] & ~0x06) | (written[17] & 0x06));
        if (&d == &read.edid->detailed[0]) written[17] = slot[17];
        if (std::equal(written, written + kEdidDescriptorSize, slot)) continue;
        std::copy(written, written + kEdidDescriptorSize, slot);
        SealEdidBlocks(bytes);
        notes.push_back("[" + name + "] differs from the EDID's detailed timing " +
                        std::to_string(d.descriptor) + ": written as TIMING.INI has it");
    }
    return bytes;
}

// The identity for an EDID built afresh: the devnode's own when it is one of an EDID, else
// the HardwareID an install kept.
std::string IdentityDevnode(const simpc::SimulatedPc& pc, const MonitorRegistryPlace& place) {
    const std::string hardware = KeptHardwareId(pc, place);
    return hardware.empty() ? place.devnode : "MONITOR\\" + hardware + "\\0001";
}

}  // namespace

int RunMonitorExport(const ToolOptions& options, const std::string& file, EdidFileFormat format) {
    // The export only reads the machine: the registry, TIMING.INI and the library's view of
    // them.
    auto session = MachineSession::OpenForReading(options, std::cerr);
    if (!session) return kExitNotFound;
    std::string error;
    const auto place = FindMonitorPlace(session->pc(), error);
    if (!place) {
        PrintToolError(options, "monitor export: " + error);
        return kExitNotFound;
    }
    const MonitorRegistryEntries entries = ReadMonitorEntries(session->pc(), *place);
    LibraryState& lib = session->lib();
    std::vector<std::string> notes;
    EdidBytes bytes;
    if (const auto kept = ReadKeptEdid(session->pc(), *place)) {
        bytes = FromKeptEdid(*kept, lib, entries, notes);
    } else {
        ExportedMonitor monitor;
        monitor.device_id = IdentityDevnode(session->pc(), *place);
        monitor.device_desc = entries.device_desc.value_or("");
        const std::string max_resolution = entries.max_resolution.value_or("");
        monitor.mode1 = entries.mode1;
        const int max_width = vidsyn::profile::ParseNumber(lib, max_resolution.c_str(), 0);
        const std::size_t comma = max_resolution.find(',');
        const int max_height =
            comma == std::string::npos
                ? 0
                : vidsyn::profile::ParseNumber(lib, max_resolution.c_str() + comma + 1, 0);
        const std::string dos_path = vidsyn::profile::ProfileFilePath(
            lib, lib.monitor_profile, vidsyn::profile::ProfileFile::kTimingFile, nullptr);
        std::string timing_text;
        if (const auto host = session->pc().drives().HostPath(dos_path.c_str(), false))
            simpc::ReadWholeFile(*host, timing_text);
        if (monitor.device_desc.empty())
            notes.push_back(
                "the registry gives the monitor no DeviceDesc: the EDID's name is empty");
        if (max_resolution.empty())
            notes.push_back("the registry gives no MaxResolution: every TIMING.INI section counts");
        // The timings the EDID lists are those Mode1's ranges take, as they stand (30-37.6 kHz
        // leaves out 800 x 600 at 60 Hz's 37.879 kHz, as timing generate says); the range
        // limits written round Mode1's ends outwards to cover them all.
        std::optional<display_standards::FrequencyRanges> ranges;
        if (monitor.mode1 && ReadMode1Ranges(*monitor.mode1))
            ranges = ReadMode1Frequencies(*monitor.mode1).ranges;
        monitor.timings = MonitorTimings(lib, timing_text, max_width,
                                         max_width > 0 ? max_height : 0, ranges, notes);
        // An EDID gives the polarities only with each timing; Mode1's are read back from the
        // first one.
        if (monitor.mode1 && !monitor.timings.empty()) {
            const display_standards::Timing& first = monitor.timings[0];
            const std::string polarities =
                std::string(first.h_negative ? "-" : "+") + "," + (first.v_negative ? "-" : "+");
            const std::size_t third = FieldStart(*monitor.mode1, 2);
            if (third != std::string::npos &&
                TrimmedText(monitor.mode1->substr(third)).rfind(polarities, 0) != 0)
                notes.push_back("Mode1's sync polarities \"" + monitor.mode1->substr(third) +
                                "\" are not the first timing's " + polarities +
                                ": an EDID gives the timing's");
        }
        ExportedEdid edid = BuildEdid(monitor);
        notes.insert(notes.end(), edid.notes.begin(), edid.notes.end());
        bytes = std::move(edid.bytes);
    }
    CoverListedTimings(bytes, notes);
    for (const std::string& note : notes) std::cerr << "vidsyn: monitor export: " << note << "\n";
    return WriteEdidFile(options, "monitor export", bytes, format, file);
}

void DefineMonitorExportCommand(CLI::App& command, ToolOptions& options, int* exit_code) {
    auto file = std::make_shared<std::string>();
    auto format = std::make_shared<std::string>("bin");
    command.add_option("FILE", *file, "the EDID file to write (- for standard output)")->required();
    command
        .add_option(
            "--format", *format,
            "bin (the EDID itself), hex (a hex dump), inf (a Windows monitor .inf with the EDID "
            "override), reg (a .reg of the override)")
        ->check(CLI::IsMember({"bin", "hex", "inf", "reg"}));
    command.callback([file, format, &options, exit_code] {
        *exit_code = RunMonitorExport(options, *file, *ReadEdidFileFormat(*format));
    });
}

}  // namespace vidsyn_tool
