// "vidsyn monitor export": the example machine's monitor as an EDID that edid-decode's
// conformance check passes and that monitor import reads back with the same values, and the
// rules of the EDID writer on monitors of our own.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "display_standards/edid.h"
#include "display_standards/modeline.h"
#include "tests/support/example_machine.h"
#include "tests/support/tool_run.h"
#include "tool/exchange/edid_export.h"
#include "tool/exchange/mode1_value.h"

namespace {

using nlohmann::json;
using vidsyn_test::ExampleMachine;
using vidsyn_test::RunShell;
using vidsyn_test::RunVidsyn;

const char* kRegistryFile = "registry.reg";

// The example machine with its monitor's registry values replaced.
void SetMonitor(const ExampleMachine& machine, const std::string& desc, const std::string& max,
                const std::string& mode1) {
    std::string reg = machine.Read(kRegistryFile);
    auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = reg.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        reg.replace(at, from.size(), to);
    };
    replace("\"DeviceDesc\"=\"Example 17 inch monitor\"", "\"DeviceDesc\"=\"" + desc + "\"");
    replace("\"MaxResolution\"=\"1280,1024\"", "\"MaxResolution\"=\"" + max + "\"");
    replace("Modes\\1280,1024]", "Modes\\" + max + "]");
    replace("\"Mode1\"=\"30-64,50-100,+,+\"", "\"Mode1\"=\"" + mode1 + "\"");
    replace("ENUM\\MONITOR\\EXAMPLE17\\0001]", "ENUM\\MONITOR\\GSM4B5E\\0001]");
    machine.Write(kRegistryFile, reg);
    std::string ini = machine.Read("machine.ini");
    ini.replace(ini.find("MONITOR\\EXAMPLE17\\0001"), 22, "MONITOR\\GSM4B5E\\0001");
    machine.Write("machine.ini", ini);
}

json ImportJson(const std::string& file) {
    const auto run = RunVidsyn("monitor import --json '" + file + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    return json::parse(run.out);
}

// With four sizes the EDID needs the CTA-861 block; with two (MaxResolution 800,600) the base
// block alone holds them. Either way edid-decode finds no failure and the import gives the
// machine's values back.
TEST(MonitorExport, PassesTheConformanceCheckAndImportsBackTheSame) {
    struct Case {
        const char* max;
        const char* mode1;
        std::size_t bytes;
        const char* first_section;
    };
    const Case kCases[] = {
        {"1280,1024", "30-64,50-100,+,+", 256, "1280,1024,8"},
        {"800,600", "30-48,50-90,+,+", 128, "800,600,8"},
    };
    const bool edid_decode = RunShell("command -v edid-decode").status == 0;
    for (const Case& c : kCases) {
        ExampleMachine machine;
        SetMonitor(machine, "Example 17in", c.max, c.mode1);
        const std::string file = (machine.path() / "monitor.bin").string();
        const auto run = RunVidsyn(machine.Option() + "monitor export '" + file + "'");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(machine.Read("monitor.bin").size(), c.bytes) << c.max;
        if (edid_decode) {
            const auto check = RunShell("edid-decode -c '" + file + "'");
            EXPECT_NE(check.out.find("EDID conformity: PASS"), std::string::npos) << c.max << "\n"
                                                                                  << check.out;
        }
        const json back = ImportJson(file);
        EXPECT_EQ(back["manufacturer"], "GSM");
        EXPECT_EQ(back["product"], "4B5E");
        EXPECT_EQ(back["device_desc"], "Example 17in");
        EXPECT_EQ(back["max_resolution"], c.max);
        EXPECT_EQ(back["mode1"], c.mode1);
        // The first timing is TIMING.INI's section of MaxResolution, value for value.
        const json& first = back["timings"][0];
        EXPECT_EQ(first["name"], c.first_section);
        std::string file_text = machine.ReadProfile("TIMING.INI");
        std::erase(file_text, '\r');
        const std::size_t at = file_text.find("[" + std::string(c.first_section) + "]\n");
        ASSERT_NE(at, std::string::npos);
        const std::string section = file_text.substr(at, file_text.find("\n[", at) - at) + "\n";
        for (const char* key : {"H_TOTAL", "H_DISP", "H_FP", "H_SYNC", "H_BP", "H_SYNC_POL",
                                "V_TOTAL", "V_DISP", "V_FP", "V_SYNC", "V_BP", "V_SYNC_POL"})
            EXPECT_NE(section.find("\n" + std::string(key) + "=" + first[key].dump() + "\n"),
                      std::string::npos)
                << key << "\n"
                << section;
        EXPECT_NE(section.find("\nMHz=" + first["MHz"].get<std::string>()), std::string::npos);
    }
}

// What the machine gives that an EDID cannot hold is told, and written as near as it goes.
TEST(MonitorExport, SaysWhatTheEdidCannotHold) {
    ExampleMachine machine;
    const auto run = RunVidsyn(machine.Option() + "monitor export -");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.size(), 256u);
    EXPECT_NE(run.err.find("\"EXAMPLE17\" is no EDID identifier"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("written as \"Example 17 in\""), std::string::npos);
    EXPECT_NE(run.err.find("25.175 MHz is written as 25.180 MHz"), std::string::npos);

    ExampleMachine negative;
    SetMonitor(negative, "Example", "1280,1024", "30-64,50-100,-,-");
    const auto polarities = RunVidsyn(negative.Option() + "monitor export -");
    EXPECT_EQ(polarities.status, 0);
    EXPECT_NE(polarities.err.find("Mode1's sync polarities \"-,-\" are not the first timing's +,+"),
              std::string::npos)
        << polarities.err;
}

// timing generate and the export give one answer to whether the monitor takes a timing:
// 800 x 600 at 60 Hz runs at 37.879 kHz, outside Mode1's 30-37.6 and inside 30-38.
TEST(MonitorExport, TakesWhatTimingGenerateSaysTheMonitorTakes) {
    for (const char* h_range : {"30-37.6", "30-38"}) {
        SCOPED_TRACE(h_range);
        ExampleMachine machine;
        SetMonitor(machine, "Example", "800,600", std::string(h_range) + ",50-100,+,+");
        const auto generated = RunVidsyn(machine.Option() + "timing generate --dmt 0x09 --json");
        ASSERT_EQ(generated.status, 0) << generated.err;
        const bool takes = json::parse(generated.out)["monitor"]["accepts"];
        const auto exported = RunVidsyn(machine.Option() + "monitor export -");
        ASSERT_EQ(exported.status, 0) << exported.err;
        const auto read = display_standards::ReadEdid(
            std::vector<std::uint8_t>(exported.out.begin(), exported.out.end()));
        ASSERT_TRUE(read.edid) << read.error;
        bool listed = false;
        for (const auto& d : read.edid->detailed)
            listed = listed || (d.timing.h_disp == 800 && d.timing.pixel_khz == 40000);
        EXPECT_EQ(listed, takes);
        EXPECT_EQ(takes, std::string(h_range) == "30-38");
        EXPECT_EQ(exported.err.find("37.879 kHz") == std::string::npos, takes) << exported.err;
    }
}

// The writer's rules on its own: rates above 255 with the EDID 1.4 offsets, timings that do
// not fit a descriptor left out, the checksums.
TEST(MonitorExport, WriterKeepsRangesAndTimingsAsTheReaderReadsThem) {
    display_standards::Timing t;
    t.h_disp = 1920, t.h_fp = 8, t.h_sync = 32, t.h_bp = 40, t.h_total = 2000;
    t.v_disp = 1080, t.v_fp = 17, t.v_sync = 8, t.v_bp = 6, t.v_total = 1111;
    t.v_negative = true;
    t.pixel_khz = 266640;
    display_standards::Timing too_tall = t;
    too_tall.v_fp = 70;  // past the descriptor's 63 lines
    too_tall.v_total = 1164;
    const auto edid =
        vidsyn_tool::BuildEdid({"MONITOR\\DEL40A2\\0001", "Wide", "30-300,48-260", {t, too_tall}});
    ASSERT_EQ(edid.bytes.size(), 128u);
    const auto read = display_standards::ReadEdid(edid.bytes);
    ASSERT_TRUE(read.edid) << read.error;
    const display_standards::Edid& b = *read.edid;
    EXPECT_EQ(b.manufacturer, "DEL");
    EXPECT_EQ(b.product, 0x40A2);
    ASSERT_TRUE(b.range);
    EXPECT_EQ(b.range->h_min_khz, 30);
    EXPECT_EQ(b.range->h_max_khz, 300);
    EXPECT_EQ(b.range->v_min_hz, 48);
    EXPECT_EQ(b.range->v_max_hz, 260);
    ASSERT_EQ(b.detailed.size(), 1u);
    EXPECT_EQ(display_standards::FormatModeline(b.detailed[0].timing),
              display_standards::FormatModeline(t));
    ASSERT_EQ(b.names.size(), 1u);
    EXPECT_EQ(b.names[0], "Wide");
    ASSERT_EQ(edid.notes.size(), 1u);
    EXPECT_NE(edid.notes[0].find("63 lines"), std::string::npos) << edid.notes[0];
    // Mode1 that gives no ranges: no range limits, said so.
    const auto bare = vidsyn_tool::BuildEdid({"MONITOR\\DEL40A2\\0001", "Wide", "+,+", {t}});
    EXPECT_FALSE(display_standards::ReadEdid(bare.bytes).edid->range);
    EXPECT_NE(bare.notes[0].find("no range limits"), std::string::npos);
}

}  // namespace

// Mode1's ranges as the library reads them: a value above 1000 is in thousandths, in either
// range; an EDID's range limits take whole numbers of 1 to 510.
TEST(Mode1Value, RangesAreReadAsTheLibraryReadsThem) {
    struct Case {
        const char* field;
        std::optional<std::pair<double, double>> range;
    };
    const Case cases[] = {
        {"31.5-64", std::pair{31.5, 64.0}},
        {" 31500-64000 ", std::pair{31.5, 64.0}},
        {"60", std::pair{60.0, 60.0}},
        {"50000-75000", std::pair{50.0, 75.0}},
        {"64-31", std::nullopt},
        {"31.5kHz-64", std::nullopt},
        {"0-64", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const auto r = vidsyn_tool::ReadMode1Range(c.field);
        ASSERT_EQ(r.has_value(), c.range.has_value());
        if (r) {
            EXPECT_EQ(std::pair(r->low, r->high), *c.range);
        }
    }
    // Whole numbers for an EDID, rounded outwards so that they cover the ranges.
    const auto both = vidsyn_tool::ReadMode1Ranges("31.5-64.4,50000-75000,-,-");
    ASSERT_TRUE(both);
    EXPECT_EQ(both->h_min_khz, 31);
    EXPECT_EQ(both->h_max_khz, 65);
    EXPECT_EQ(both->v_min_hz, 50);
    EXPECT_EQ(both->v_max_hz, 75);
    EXPECT_FALSE(vidsyn_tool::ReadMode1Ranges("31-600,50-75"));  // past an EDID's 510
    EXPECT_FALSE(vidsyn_tool::ReadMode1Ranges("31-64"));         // no vertical range
}
