// The EDID overrides: a real monitor installed and exported again keeps what it said, and
// monitor edit changes an EDID where asked and nowhere else.
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 reports the std::function members inside std::regex as maybe uninitialized in the
// sanitizer build, a false positive within the standard library.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/example_machine.h"
#include "tests/support/tool_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vidsyn_test::ExampleMachine;
using vidsyn_test::RunShell;
using vidsyn_test::RunVidsyn;
using vidsyn_test::ShellQuote;

using Bytes = std::string;

std::vector<fs::path> SharedMonitors() {
    std::vector<fs::path> files;
    for (const char* folder : {"/../shared/edid", "/../shared/edid-extended"}) {
        std::error_code ec;
        for (const auto& entry :
             fs::directory_iterator(VIDSYN_SOURCE_DIR + std::string(folder), ec))
            if (std::regex_match(entry.path().filename().string(),
                                 std::regex("[A-Z]{3}[0-9A-F]{4}-[0-9A-F]+\\.txt")))
                files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

Bytes ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool HaveEdidDecode() {
    return RunShell("command -v edid-decode").status == 0;
}

// The lines edid-decode -c gives under "Failures:" (or under "Warnings:"), each once.
std::set<std::string> Failures(const fs::path& file, const char* heading = "Failures:") {
    const auto run = RunShell("edid-decode -c " + ShellQuote(file.string()));
    std::set<std::string> lines_found;
    const std::size_t at = run.out.find(std::string("\n") + heading);
    if (at == std::string::npos) return lines_found;
    std::istringstream lines(run.out.substr(at + 1));
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line) && line.rfind("Failures:", 0) != 0 &&
           line.rfind("EDID conformity:", 0) != 0)
        if (line.size() > 3 && line.rfind("  ", 0) == 0 && std::isupper(line[2]))
            lines_found.insert(line);
    return lines_found;
}

// What a writer of range limits answers for: they cover the timings and give a pixel clock.
bool RangeFailure(const std::string& line) {
    return line.find("out of range of the Monitor Ranges") != std::string::npos ||
           line.find("max dotclock") != std::string::npos;
}

// The descriptor of the base block with that display descriptor tag; 0 when there is none.
std::size_t DescriptorOf(const Bytes& edid, unsigned char tag) {
    for (std::size_t d = 54; d < 126; d += 18)
        if (edid[d] == 0 && edid[d + 1] == 0 && static_cast<unsigned char>(edid[d + 3]) == tag)
            return d;
    return 0;
}

// edid-decode finds nothing in the edited EDID that it does not find in the input.
void ExpectNoNewFailures(const fs::path& edited, const fs::path& input) {
    if (!HaveEdidDecode()) return;
    const auto own = Failures(input);
    for (const std::string& failure : Failures(edited))
        EXPECT_TRUE(own.count(failure)) << "a failure of the edit's own: " << failure;
}

json Import(const fs::path& file) {
    const auto run = RunVidsyn("monitor import --json " + ShellQuote(file.string()));
    EXPECT_EQ(run.status, 0) << file << run.err;
    return json::parse(run.out, nullptr, false);
}

// Every shared monitor, installed on a fresh machine and exported: the export adds no failure
// of edid-decode's conformance check to the monitor's own and leaves none of the range limits
// (which it widens, saying so); it imports back with the same name, identity, MaxResolution
// and first timing, Mode1 the same where the ranges were not widened; the ranges are widened
// just where the checker finds them short, and elsewhere the export is the monitor's EDID byte
// for byte.
TEST(MonitorExport, RealMonitorsComeBackAsTheySaid) {
    const auto monitors = SharedMonitors();
    if (monitors.empty() || !HaveEdidDecode()) GTEST_SKIP() << "no shared EDIDs or edid-decode";
    vidsyn_test::MachineFolder scratch;
    int identical = 0, range_left = 0;
    for (const fs::path& file : monitors) {
        SCOPED_TRACE(file.filename().string());
        const fs::path machine = scratch.path() / file.stem();
        const fs::path original = scratch.path() / (file.stem().string() + ".orig");
        const fs::path exported = scratch.path() / (file.stem().string() + ".bin");
        ASSERT_EQ(RunVidsyn("machine new " + ShellQuote(machine.string())).status, 0);
        const std::string on = "--machine " + ShellQuote(machine.string()) + " ";
        ASSERT_EQ(RunVidsyn(on + "monitor import --install " + ShellQuote(file.string())).status,
                  0);
        const auto run = RunVidsyn(on + "monitor export " + ShellQuote(exported.string()));
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(RunVidsyn("monitor edit " + ShellQuote(file.string()) + " -o " +
                            ShellQuote(original.string()))
                      .status,
                  0);
        const auto own = Failures(original);
        for (const std::string& failure : Failures(exported)) {
            EXPECT_TRUE(own.count(failure)) << "a failure of the export's own: " << failure;
            if (RangeFailure(failure) || failure.find("Missing preferred") != std::string::npos)
                ++range_left;
        }
        const json before = Import(original), after = Import(exported);
        for (const char* key : {"device_desc", "manufacturer", "product", "max_resolution"})
            EXPECT_EQ(after[key], before[key]) << key;
        ASSERT_FALSE(after["timings"].empty());
        EXPECT_EQ(after["timings"][0], before["timings"][0]);
        const bool widened = run.err.find("range limits") != std::string::npos;
        // Widened only where the checker finds the monitor's own ranges short (a failure, or
        // a warning in an EDID 1.4).
        const auto warned = Failures(original, "Warnings:");
        EXPECT_EQ(widened, std::any_of(own.begin(), own.end(), RangeFailure) ||
                               std::any_of(warned.begin(), warned.end(), RangeFailure))
            << run.err;
        if (!widened) {
            EXPECT_EQ(after["mode1"], before["mode1"]);
            EXPECT_EQ(ReadFile(exported), ReadFile(original));
            ++identical;
        } else if (before["mode1"].is_string()) {
            const std::string b = before["mode1"], a = after["mode1"];
            EXPECT_EQ(a.substr(a.size() - 4), b.substr(b.size() - 4)) << "the polarities";
        }
    }
    EXPECT_GT(identical, 0);
    // Two monitors keep one of their own: a DisplayID-first EDID without a range-limits
    // descriptor or a base-block timing, and ranges widened as far as the timings counted
    // here reach.
    EXPECT_LE(range_left, 2);
}

// A kept EDID and a machine that changed since the install: the export differs from the
// monitor's EDID only in the bytes of what changed (and the checksum): the name for DeviceDesc,
// the rates of the range limits for Mode1's ranges, the first detailed timing's sync flags for
// Mode1's polarities.
TEST(MonitorExport, WritesAnewOnlyWhatTheMachineChanged) {
    const fs::path file = VIDSYN_SOURCE_DIR "/examples/edid/GSM446F-18E294411824.txt";
    const Bytes original = RunVidsyn("monitor edit " + ShellQuote(file.string()) + " -o -").out;
    const std::size_t name = DescriptorOf(original, 0xFC), range = DescriptorOf(original, 0xFD);
    ASSERT_NE(name, 0u);
    ASSERT_NE(range, 0u);
    struct Case {
        const char* from;
        const char* to;
        std::size_t first, end;  // the bytes that may change
    };
    const Case cases[] = {
        {"\"DeviceDesc\"=\"L1753S\"", "\"DeviceDesc\"=\"Renamed\"", name + 5, name + 18},
        {"\"Mode1\"=\"30-83,56-75,+,+\"", "\"Mode1\"=\"31-80,56-75,+,+\"", range + 4, range + 10},
        {"\"Mode1\"=\"30-83,56-75,+,+\"", "\"Mode1\"=\"30-83,56-75,-,-\"", 54 + 17, 54 + 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        ExampleMachine machine;
        ASSERT_EQ(
            RunVidsyn(machine.Option() + "monitor import --install " + ShellQuote(file.string()))
                .status,
            0);
        std::string reg = machine.Read("registry.reg");
        const std::size_t at = reg.find(c.from);
        ASSERT_NE(at, std::string::npos) << reg;
        reg.replace(at, std::string(c.from).size(), c.to);
        machine.Write("registry.reg", reg);
        const auto exported = RunVidsyn(machine.Option() + "monitor export -");
        ASSERT_EQ(exported.status, 0) << exported.err;
        ASSERT_EQ(exported.out.size(), original.size());
        int changed = 0;
        for (std::size_t i = 0; i < 127; ++i) {
            if (exported.out[i] == original[i]) continue;
            ++changed;
            EXPECT_TRUE(i >= c.first && i < c.end) << "byte " << i;
        }
        EXPECT_GT(changed, 0);
    }
}

// Each edit against its input, byte for byte: the bytes that may change are those of the
// descriptor, block or data it names, and the checksums.
TEST(MonitorEdit, ChangesOnlyWhatItIsAskedTo) {
    const fs::path file = VIDSYN_SOURCE_DIR "/examples/edid/GSM446F-18E294411824.txt";
    const auto original = RunVidsyn("monitor edit " + ShellQuote(file.string()) + " -o -");
    ASSERT_EQ(original.status, 0) << original.err;
    const Bytes in = original.out;
    ASSERT_EQ(in.size(), 128u);
    vidsyn_test::MachineFolder scratch;
    const fs::path input = scratch.path() / "in.bin";
    { std::ofstream(input, std::ios::binary) << in; }
    const std::size_t name = DescriptorOf(in, 0xFC), range = DescriptorOf(in, 0xFD);
    ASSERT_NE(name, 0u);
    ASSERT_NE(range, 0u);
    struct Case {
        const char* args;
        std::size_t from, to;  // the bytes that may change besides the checksum
    };
    const Case cases[] = {
        {"--name Renamed", name + 5, name + 18},
        {"--ranges 31-80,56-76 --max-clock 150", range + 4, range + 10},
        {"--remove 1280 1024 75", 35, 54},  // an established or standard timing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const fs::path out = scratch.path() / "out.bin";
        const auto run = RunVidsyn("monitor edit " + ShellQuote(file.string()) + " " + c.args +
                                   " -o " + ShellQuote(out.string()));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("/lib/firmware/edid/out.bin"), std::string::npos) << run.out;
        const Bytes edited = ReadFile(out);
        ASSERT_EQ(edited.size(), in.size());
        int changed = 0;
        for (std::size_t i = 0; i < 127; ++i) {
            if (edited[i] == in[i]) continue;
            ++changed;
            EXPECT_TRUE(i >= c.from && i < c.to) << "byte " << i;
        }
        EXPECT_GT(changed, 0);
        unsigned sum = 0;
        for (char b : edited) sum += static_cast<unsigned char>(b);
        EXPECT_EQ(sum % 256, 0u);
        ExpectNoNewFailures(out, input);
    }
}

// Adding: a timing inside the ranges goes into a free place and passes the conformance check;
// one outside them is refused and nothing is written; a 4096-wide timing becomes its VIC in a
// CTA-861 block; dropping that block gives the base block back.
TEST(MonitorEdit, AddsWhatTheMonitorTakesAndDropsBlocks) {
    const fs::path file = VIDSYN_SOURCE_DIR "/examples/edid/GSM446F-18E294411824.txt";
    vidsyn_test::MachineFolder scratch;
    const fs::path out = scratch.path() / "out.bin", wide = scratch.path() / "wide.bin";
    const std::string in = ShellQuote(file.string());
    const auto refused =
        RunVidsyn("monitor edit " + in + " --add 1280 1024 85 -o " + ShellQuote(out.string()));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("the range limits"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(out));

    const auto added =
        RunVidsyn("monitor edit " + in + " --add 1024 768 70 -o " + ShellQuote(out.string()));
    ASSERT_EQ(added.status, 0) << added.err;
    const json back = Import(out);
    bool found = false;
    for (const json& t : back["timings"])
        found = found || (t["name"] == "1024,768,8" &&
                          t["source"].get<std::string>().find("DTD") != std::string::npos);
    EXPECT_TRUE(found) << back.dump(1);
    const fs::path input = scratch.path() / "in.bin";
    ASSERT_EQ(RunVidsyn("monitor edit " + in + " -o " + ShellQuote(input.string())).status, 0);
    ExpectNoNewFailures(out, input);

    const auto vic = RunVidsyn("monitor edit " + in +
                               " --ranges 30-90,24-76 --max-clock 300 --add 4096 2160 24 -o " +
                               ShellQuote(wide.string()));
    ASSERT_EQ(vic.status, 0) << vic.err;
    EXPECT_NE(vic.out.find("VIC 98"), std::string::npos) << vic.out;
    // With a machine its card is asked too: 2160 lines of 4096 bytes are past its memory.
    ExampleMachine machine;
    const auto card = RunVidsyn(machine.Option() + "monitor edit " + in +
                                " --ranges 30-90,24-76 --max-clock 300 --add 4096 2160 24 -o -");
    EXPECT_EQ(card.status, 1);
    EXPECT_NE(card.err.find("the machine's card does not drive it"), std::string::npos) << card.err;
    EXPECT_EQ(Import(wide)["max_resolution"], "4096,2160");
    ExpectNoNewFailures(wide, input);
    const auto dropped =
        RunVidsyn("monitor edit " + ShellQuote(wide.string()) + " --drop-block 1 -o -");
    ASSERT_EQ(dropped.status, 0);
    const Bytes base = ReadFile(wide).substr(0, 128);
    ASSERT_EQ(dropped.out.size(), 128u);
    EXPECT_EQ(dropped.out[126], 0);
    EXPECT_EQ(dropped.out.substr(0, 126), base.substr(0, 126));
    EXPECT_EQ(
        RunVidsyn("monitor edit " + ShellQuote(wide.string()) + " --drop-block 2 -o -").status, 2);
}

// The override files carry the EDID's bytes block by block: the hex dump reads back as the
// binary, the .inf's AddReg lines and the .reg's values hold each block under its number.
TEST(MonitorEdit, OverrideFilesHoldTheBytes) {
    const fs::path file = VIDSYN_SOURCE_DIR "/examples/edid/GSM446F-18E294411824.txt";
    const std::string in = ShellQuote(file.string());
    const Bytes binary = RunVidsyn("monitor edit " + in + " -o -").out;
    auto hex_bytes = [](const std::string& text, const std::regex& byte) {
        Bytes bytes;
        for (std::sregex_iterator i(text.begin(), text.end(), byte), end; i != end; ++i)
            bytes += static_cast<char>(std::stoi((*i)[1].str(), nullptr, 16));
        return bytes;
    };
    const auto hex = RunVidsyn("monitor edit " + in + " --format hex -o -");
    EXPECT_EQ(hex_bytes(hex.out, std::regex("([0-9a-f]{2})")), binary);
    const auto inf = RunVidsyn("monitor edit " + in + " --format inf -o -");
    const std::size_t add = inf.out.find("HKR,EDID_OVERRIDE,\"0\",0x01");
    ASSERT_NE(add, std::string::npos) << inf.out;
    EXPECT_NE(inf.out.find("MONITOR\\GSM446F"), std::string::npos);
    EXPECT_EQ(hex_bytes(inf.out.substr(add + 26), std::regex(",0x([0-9a-f]{2})")), binary);
    const auto reg = RunVidsyn("monitor edit " + in + " --format reg -o -");
    const std::size_t value = reg.out.find("\"0\"=hex:");
    ASSERT_NE(value, std::string::npos);
    EXPECT_NE(reg.out.find("Enum\\DISPLAY\\GSM446F\\"), std::string::npos);
    EXPECT_EQ(hex_bytes(reg.out.substr(value + 8), std::regex("([0-9a-f]{2})")), binary);
}

}  // namespace

namespace {

// Without --machine the export reads the bundled example machine where it lies: every file
// of it is as it was afterwards.
TEST(MonitorExport, ReadsTheBundledMachineInPlace) {
    const fs::path bundled = VIDSYN_SOURCE_DIR "/examples/machine";
    auto contents = [&bundled] {
        std::map<std::string, Bytes> files;
        for (const auto& entry : fs::recursive_directory_iterator(bundled))
            if (entry.is_regular_file()) files[entry.path().string()] = ReadFile(entry.path());
        return files;
    };
    const auto before = contents();
    const auto run = RunVidsyn("monitor export --format hex -");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("00 ff ff ff ff ff ff 00", 0), 0u) << run.out;
    EXPECT_EQ(contents(), before);
}

}  // namespace
