// "vidsyn monitor import": real monitors' EDIDs against edid-decode's decoding of each, the
// rules of the derivation on EDIDs of our own, what bad input is told, and --install on a
// copy of the example machine.
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 reports the std::function members inside std::regex as maybe uninitialized in the
// sanitizer build, a false positive within the standard library.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "display_standards/edid.h"
#include "display_standards/edid_input.h"
#include "display_standards/known_timings.h"
#include "simpc/folder_lock.h"
#include "tests/support/example_machine.h"
#include "tests/support/tool_run.h"
#include "tool/exchange/machine_folder_write.h"
#include "tool/exchange/monitor_profile.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vidsyn_test::ExampleMachine;
using vidsyn_test::MachineFolder;
using vidsyn_test::ProgramPath;
using vidsyn_test::RunShell;
using vidsyn_test::RunVidsyn;

const fs::path kTestData = VIDSYN_SOURCE_DIR "/tests/data/edid";
const fs::path kSharedEdids = VIDSYN_SOURCE_DIR "/../shared/edid";
const fs::path kSharedExtendedEdids = VIDSYN_SOURCE_DIR "/../shared/edid-extended";

std::string ReadAll(const fs::path& file) {
    // Binary mode keeps EDID bytes and carriage returns as they are. A file that cannot be opened
    // gives an empty string, so a wrong path shows up in the checks of the caller.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The real monitors: the copies in tests/data, and every file of ../shared/edid and
// ../shared/edid-extended when they lie beside the repository.
std::vector<fs::path> RealMonitors() {
    std::map<std::string, fs::path> files;
    for (const fs::path& folder : {kSharedEdids, kSharedExtendedEdids, kTestData}) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            const std::string name = entry.path().filename().string();
            // Named by the monitor's identifier: GSM446F-18E294411824.txt.
            if (std::regex_match(name, std::regex("[A-Z]{3}[0-9A-F]{4}-[0-9A-F]+\\.txt")))
                files.emplace(name, entry.path());
        }
    }
    std::vector<fs::path> paths;
    for (const auto& [name, path] : files) paths.push_back(path);
    return paths;
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

std::string TrimmedLine(const std::string& line) {
    const std::size_t first = line.find_first_not_of(' ');
    return first == std::string::npos ? "" : line.substr(first);
}

// What edid-decode's decoding says of a monitor, over all its blocks.
struct Decoding {
    std::string manufacturer;
    int model = 0;
    std::string name;             // the first product name that is not blank
    std::string range;            // "hmin-hmax,vmin-vmax"
    bool preferred = false;       // the first detailed timing is the preferred one
    int widest = 0, tallest = 0;  // over every timing listed in any block
    struct Listed {
        // source is the identifier as edid-decode prints it, such as "DMT 0x24", and size has the
        // form "1280x1024".
        std::string source, size;
        double hz = 0, mhz = 0;
    };
    std::vector<Listed> listed;   // established and standard timings
    std::vector<Listed> formats;  // "CTA-861 VIC 16", "HDMI VIC 1": progressive ones
    struct Detailed {
        std::string size;
        int block = 0;
        bool interlaced = false;
        double mhz = 0;
        // Front porch, sync and back porch, in that order, in pixels for h and in lines for v.
        int h[3] = {}, v[3] = {};
        bool h_positive = false, v_positive = false;
    };
    std::vector<Detailed> detailed;  // of every block, in block order
};

Decoding ReadDecoding(const std::string& text) {
    Decoding d;
    std::smatch m;
    const std::regex manufacturer(R"(^\s+Manufacturer: (\w+))"), model(R"(^\s+Model: (\d+))");
    const std::regex name(R"(^\s+Display Product Name: '(.*)')");
    const std::regex range(R"(Monitor ranges \(.*\): (\d+)-(\d+) Hz V, (\d+)-(\d+) kHz H)");
    const std::regex block(R"(^Block (\d+), )"), data_block(R"(^  (\S.*):$)");
    // Every timing line: "DMT 0x04:", "DTD 1:", "DTD:", "VIC  16:", "HDMI VIC 1:", "GTF     :".
    const std::regex timing(
        R"(^\s+(DMT 0x[0-9a-f]+|IBM|Apple|GTF|CVT|DTD|DTD \d+|VIC\s+\d+|HDMI VIC \d+)\s*:\s+)"
        R"((\d+)x(\d+)(i?)\s+([\d.]+) Hz .* ([\d.]+) MHz)");
    const std::regex porches(
        R"(^\s+([HV])front\s+(\d+) [HV]sync\s+(\d+) [HV]back\s+(\d+) [HV]pol (P|N))");
    std::istringstream lines(text);
    std::string line, in_data_block;
    int in_block = -1;
    bool porches_wanted = false;
    while (std::getline(lines, line)) {
        if (line.rfind("Warnings:", 0) == 0 || line.rfind("Failures:", 0) == 0) break;
        if (StartsWith(TrimmedLine(line), "First detailed timing i")) d.preferred = true;
        if (std::regex_search(line, m, block)) in_block = std::stoi(m[1]);
        if (std::regex_search(line, m, data_block)) in_data_block = m[1];
        if (std::regex_search(line, m, manufacturer)) d.manufacturer = m[1];
        if (std::regex_search(line, m, model)) d.model = std::stoi(m[1]);
        if (std::regex_search(line, m, name) && d.name.empty()) {
            std::string n = m[1];
            while (!n.empty() && n.back() == ' ') n.pop_back();
            d.name = n;
        }
        if (std::regex_search(line, m, range) && d.range.empty())
            d.range = std::string(m[3]) + "-" + std::string(m[4]) + "," + std::string(m[1]) + "-" +
                      std::string(m[2]);
        if (std::regex_search(line, m, timing)) {
            const std::string kind = std::regex_replace(std::string(m[1]), std::regex(" +"), " ");
            const std::string size = std::string(m[2]) + "x" + std::string(m[3]);
            const bool interlaced = m[4] == "i";
            // Only the video data block's formats are the monitor's; other blocks refer to them.
            const bool vic = kind.rfind("VIC", 0) == 0, hdmi = kind.rfind("HDMI", 0) == 0;
            if (vic && in_data_block != "Video Data Block") continue;
            d.widest = std::max(d.widest, std::stoi(m[2]));
            d.tallest = std::max(d.tallest, std::stoi(m[3]));
            porches_wanted = kind.rfind("DTD", 0) == 0;
            if (porches_wanted)
                d.detailed.push_back({size, in_block, interlaced, std::stod(m[6])});
            else if ((vic || hdmi) && !interlaced)
                d.formats.push_back(
                    {(vic ? "CTA-861 " : "") + kind, size, std::stod(m[5]), std::stod(m[6])});
            else if (!vic && !hdmi && !interlaced)
                d.listed.push_back({kind, size, std::stod(m[5]), std::stod(m[6])});
        }
        if (porches_wanted && std::regex_search(line, m, porches)) {
            Decoding::Detailed& last = d.detailed.back();
            int* values = m[1] == "H" ? last.h : last.v;
            for (int i = 0; i < 3; ++i) values[i] = std::stoi(m[2 + i]);
            (m[1] == "H" ? last.h_positive : last.v_positive) = m[5] == "P";
        }
    }
    return d;
}

// Gives the size in the "1024x768" form of the decoding, so that both sides can be compared as
// text.
std::string Size(const json& t) {
    return std::to_string(t["H_DISP"].get<int>()) + "x" + std::to_string(t["V_DISP"].get<int>());
}

double Number(const json& text) {
    // Clock and refresh rate are strings in the JSON output, so they are converted before a
    // comparison with a tolerance.
    return std::stod(text.get<std::string>());
}

// Name, MaxResolution, Mode1 and every timing of every block, as each monitor's decoding
// gives them.
TEST(MonitorImport, RealMonitorsGiveWhatTheirDecodingsSay) {
    const auto monitors = RealMonitors();
    ASSERT_GE(monitors.size(), 4u);
    for (const fs::path& file : monitors) {
        SCOPED_TRACE(file.filename().string());
        const Decoding d = ReadDecoding(ReadAll(file));
        const auto run = RunVidsyn("monitor import --json '" + file.string() + "'");
        ASSERT_EQ(run.status, 0) << run.err;
        const json out = json::parse(run.out);
        EXPECT_EQ(out["manufacturer"], d.manufacturer);
        EXPECT_EQ(std::stoi(out["product"].get<std::string>(), nullptr, 16), d.model);
        EXPECT_EQ(out["device_desc"], d.name.empty()
                                          ? d.manufacturer + " " + out["product"].get<std::string>()
                                          : d.name);
        EXPECT_EQ(out["max_resolution"],
                  std::to_string(d.widest) + "," + std::to_string(d.tallest));
        const json& timings = out["timings"];
        // Mode1: the range limits, then the first detailed timing's polarities.
        const bool base_detailed = !d.detailed.empty() && d.detailed[0].block == 0;
        if (d.range.empty())
            EXPECT_TRUE(out["mode1"].is_null());
        else if (!base_detailed)
            EXPECT_EQ(out["mode1"], d.range);
        else
            EXPECT_EQ(out["mode1"], d.range + "," + (d.detailed[0].h_positive ? "+" : "-") + "," +
                                        (d.detailed[0].v_positive ? "+" : "-"));
        if (base_detailed && d.preferred && !d.detailed[0].interlaced) {
            EXPECT_NE(timings[0]["source"].get<std::string>().find("(preferred)"),
                      std::string::npos);
        }
        // Every progressive detailed timing of every block, in order, its porches and
        // polarities as decoded; the interlaced ones are left out.
        std::vector<json> detailed;
        for (const json& t : timings) {
            const std::string source = t["source"];
            if (StartsWith(source, "detailed") || StartsWith(source, "CTA-861 DTD") ||
                StartsWith(source, "DisplayID"))
                detailed.push_back(t);
        }
        std::size_t next = 0;
        for (const Decoding::Detailed& dt : d.detailed) {
            if (dt.interlaced) continue;
            ASSERT_LT(next, detailed.size()) << dt.size;
            const json& t = detailed[next++];
            EXPECT_EQ(Size(t), dt.size) << t["source"];
            EXPECT_EQ(std::vector<int>({t["H_FP"], t["H_SYNC"], t["H_BP"]}),
                      std::vector<int>(dt.h, dt.h + 3));
            EXPECT_EQ(std::vector<int>({t["V_FP"], t["V_SYNC"], t["V_BP"]}),
                      std::vector<int>(dt.v, dt.v + 3));
            EXPECT_EQ(t["H_SYNC_POL"], dt.h_positive ? 0 : 1);
            EXPECT_EQ(t["V_SYNC_POL"], dt.v_positive ? 0 : 1);
            EXPECT_NEAR(Number(t["MHz"]), dt.mhz, 0.0005);
        }
        EXPECT_EQ(next, detailed.size());
        // Every established and standard timing, by the name the decoding gives it, and every
        // progressive video format of the extension blocks, by its code, with clock and
        // refresh.
        const auto find = [&](const Decoding::Listed& l, bool by_code) {
            bool found = false;
            for (const json& t : timings) {
                const std::string source = t["source"];
                const bool named =
                    by_code ? StartsWith(source, l.source) && (source.size() == l.source.size() ||
                                                               source[l.source.size()] == ' ')
                            : source.find(", " + l.source) != std::string::npos;
                if (!named || Size(t) != l.size || std::abs(Number(t["MHz"]) - l.mhz) > 0.0005)
                    continue;
                found = true;
                EXPECT_NEAR(Number(t["Hz"]), l.hz, 0.0006) << source;
            }
            EXPECT_TRUE(found) << l.source << " " << l.size;
        };
        for (const Decoding::Listed& l : d.listed) find(l, false);
        for (const Decoding::Listed& l : d.formats) find(l, true);
    }
}

// The DMT table against edid-decode's account of every DMT (edid-decode --dmt ID): size,
// clock, porches, syncs and their polarities, and whether the blanking is reduced.
TEST(MonitorImport, DmtTimingsAreTheOnesEdidDecodeKnows) {
    const std::string listing = ReadAll(kTestData / "dmt-timings.txt");
    const std::regex entry(
        R"((DMT 0x[0-9a-f]+):\s+(\d+)x(\d+)(i?)\s+[\d.]+ Hz .* ([\d.]+) MHz( \(RB\))?\n)"
        R"(\s+Hfront\s+(\d+) Hsync\s+(\d+) Hback\s+(\d+) Hpol (\w)(?: Hborder (\d+))?\n)"
        R"(\s+Vfront\s+(\d+) Vsync\s+(\d+) Vback\s+(\d+) Vpol (\w)(?: Vborder (\d+))?)");
    std::map<std::string, std::string> known;
    for (std::sregex_iterator it(listing.begin(), listing.end(), entry), end; it != end; ++it) {
        const std::smatch& m = *it;
        const int h_border = m[11].matched ? std::stoi(m[11]) : 0;
        const int v_border = m[16].matched ? std::stoi(m[16]) : 0;
        std::ostringstream s;
        s << m[2] << "x" << m[3] << m[4] << " " << std::lround(std::stod(m[5]) * 1000) << " kHz "
          << std::stoi(m[7]) + h_border << "/" << m[8] << "/" << std::stoi(m[9]) + h_border << " "
          << m[10] << " " << std::stoi(m[12]) + v_border << "/" << m[13] << "/"
          << std::stoi(m[14]) + v_border << " " << m[15] << (m[6].matched ? " RB" : "");
        known[m[1]] = s.str();
    }
    ASSERT_EQ(known.size(), 88u);
    std::set<std::string> seen;
    for (const display_standards::KnownTiming& k : display_standards::DmtTimings()) {
        std::ostringstream s;
        s << k.width << "x" << k.height << (k.interlaced ? "i" : "") << " " << k.pixel_khz
          << " kHz " << k.h_fp << "/" << k.h_sync << "/" << k.h_bp << " "
          << (k.h_negative ? "N" : "P") << " " << k.v_fp << "/" << k.v_sync << "/" << k.v_bp << " "
          << (k.v_negative ? "N" : "P") << (k.reduced_blanking ? " RB" : "");
        seen.insert(k.source);
        // edid-decode does not mark 1280x768 at 120 Hz as reduced blanking.
        std::string expected = known[k.source];
        if (std::string(k.source) == "DMT 0x1a") expected += " RB";
        EXPECT_EQ(s.str(), expected) << k.source;
    }
    EXPECT_EQ(seen.size(), known.size());
}

// The base block of tests/data/edid/two-detailed.bin, changed by a test and given its
// checksum again.
class EdidBytes {
  public:
    EdidBytes() {
        const std::string file = ReadAll(kTestData / "two-detailed.bin");
        bytes_.assign(file.begin(), file.end());
    }
    // Gives direct access without a range check and leaves the checksum stale; Sealed puts it
    // right when the bytes are taken out.
    std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }
    // Makes descriptor n (1-4) a text descriptor of the tag (0xFC name, 0x10 unused).
    void TextDescriptor(int n, std::uint8_t tag, const std::string& text = "") {
        // The four descriptors of 18 bytes start at byte 54, so n = 1, 2, 3 and 4 give bytes 54,
        // 72, 90 and 108.
        std::uint8_t* d = &bytes_[54 + 18 * (n - 1)];
        std::fill(d, d + 18, 0x20);
        // Zeros in the first two bytes, where a detailed timing has its pixel clock, mark the
        // block as a descriptor of another kind; its tag follows in byte 3.
        d[0] = d[1] = d[2] = d[4] = 0;
        d[3] = tag;
        // The text field has room for 13 bytes and longer text is cut. "SMALL TEST" fills bytes 5
        // to 14, the line feed goes to byte 15 and the blanks of the fill remain in 16 and 17. A
        // text of exactly 13 gets no line feed, which would land in the next descriptor.
        for (std::size_t i = 0; i < text.size() && i < 13; ++i) d[5 + i] = text[i];
        if (text.size() < 13) d[5 + text.size()] = 0x0A;
    }
    void ClearTimingLists() {
        // Established timings are bits, so zero bytes switch them off. Standard timings are pairs
        // of bytes, and there 01 01 marks an unused place.
        std::fill(&bytes_[35], &bytes_[38], 0);
        std::fill(&bytes_[38], &bytes_[54], 0x01);
    }
    std::vector<std::uint8_t> Sealed() const {
        // Works on a copy, so a test can go on changing the bytes after it has taken a sealed
        // version.
        std::vector<std::uint8_t> b = bytes_;
        unsigned sum = 0;
        for (int i = 0; i < 127; ++i) sum += b[i];
        // Brings the 128 bytes to a sum of 0 modulo 256. A sum of 300 leaves 44 and gives 212; the
        // outer modulo turns 256 into 0 when nothing is left over.
        b[127] = static_cast<std::uint8_t>((256 - sum % 256) % 256);
        return b;
    }
    std::string Text() const {
        const auto b = Sealed();
        return std::string(b.begin(), b.end());
    }

  private:
    std::vector<std::uint8_t> bytes_;
};

vidsyn_tool::MonitorProfile Derive(const EdidBytes& edid) {
    const auto block = display_standards::ReadEdid(edid.Sealed());
    EXPECT_TRUE(block.edid) << block.error;
    return block.edid ? vidsyn_tool::DeriveMonitorProfile(*block.edid)
                      : vidsyn_tool::MonitorProfile{};
}

TEST(MonitorImport, DerivationRules) {
    {
        EdidBytes plain;  // range offsets of EDID 1.4: 20 + 255 kHz; DTD 1 is -hsync -vsync
        const auto p = Derive(plain);
        EXPECT_EQ(p.device_desc, "VIDSYN TEST");
        EXPECT_EQ(p.mode1, "30-275,48-144,-,-");
        EXPECT_EQ(p.max_resolution, "1600,1200");
        ASSERT_GE(p.timings.size(), 2u);
        EXPECT_EQ(p.timings[0].source, "detailed timing 1 (preferred)");
        EXPECT_EQ(p.timings[1].name, "1600,1200,8");
        EXPECT_EQ(p.timings[2].source, "standard timing 1280x1024 at 75 Hz, DMT 0x24");
    }
    {
        EdidBytes older;  // EDID 1.3: the offset bits are not read
        older[19] = 3;
        EXPECT_EQ(Derive(older).mode1, "30-20,48-144,-,-");
    }
    {
        EdidBytes unnamed;  // no name: manufacturer and product code; no range limits: no Mode1
        unnamed.TextDescriptor(3, 0x10);
        unnamed.TextDescriptor(4, 0xFC, "   ");
        const auto p = Derive(unnamed);
        EXPECT_EQ(p.device_desc, "VSY 1234");
        EXPECT_FALSE(p.mode1);
    }
    {
        // A 1440 x 900 monitor that also lists 1280 x 1024: the widest and the tallest each
        // on its own, so that the native mode stays inside the limits.
        EdidBytes wide;
        wide.ClearTimingLists();
        wide.TextDescriptor(2, 0x10);
        wide[56] = 0xA0, wide[58] = static_cast<std::uint8_t>(0x50 | (wide[58] & 0x0F));
        wide[59] = 0x84, wide[61] = static_cast<std::uint8_t>(0x30 | (wide[61] & 0x0F));
        wide[38] = 0x81, wide[39] = 0x80;  // 1280x1024 at 60 Hz
        EXPECT_EQ(Derive(wide).max_resolution, "1440,1024");
    }
    {
        EdidBytes odd;         // an interlaced DTD 2 is left out; a standard timing that is no DMT
        odd[72 + 17] |= 0x80;  // mode gets GTF's values (its range limits say no CVT)
        odd[40] = 0x3B, odd[41] = 0x40;  // 720x540 at 60 Hz
        const auto p = Derive(odd);
        ASSERT_EQ(p.notes.size(), 1u);
        EXPECT_EQ(p.notes[0],
                  "detailed timing 2 is interlaced; the library programs only "
                  "progressive modes; left out");
        bool gtf = false;  // edid-decode --gtf w=720,h=540,fps=60
        for (const auto& t : p.timings)
            if (t.source == "standard timing 720x540 at 60 Hz, GTF")
                gtf = t.timing.h_total == 912 && t.timing.v_total == 559 && t.timing.v_sync == 3 &&
                      t.timing.h_negative && !t.timing.v_negative && t.timing.pixel_khz == 30588;
        EXPECT_TRUE(gtf);
        // With range limits that say CVT (EDID 1.4, byte 10 of the descriptor 04h), CVT's.
        EdidBytes cvt_range = odd;
        int range = 54;
        while (range < 126 && !(cvt_range[range] == 0 && cvt_range[range + 3] == 0xFD)) range += 18;
        ASSERT_LT(range, 126);
        cvt_range[range + 10] = 0x04;
        cvt_range[19] = 4;  // EDID 1.4
        bool cvt = false;   // edid-decode --cvt w=720,h=540,fps=60
        for (const auto& t : Derive(cvt_range).timings)
            if (t.source == "standard timing 720x540 at 60 Hz, CVT")
                cvt = t.timing.h_total == 912 && t.timing.v_total == 562 && t.timing.v_sync == 4 &&
                      t.timing.h_negative && !t.timing.v_negative && t.timing.pixel_khz == 30500;
        EXPECT_TRUE(cvt);
    }
}

// The base block of EdidBytes followed by extension blocks, each given from byte 0 and
// completed with zeros and its checksum (a wrong one when asked).
std::vector<std::uint8_t> WithExtensions(EdidBytes base,
                                         const std::vector<std::vector<std::uint8_t>>& blocks,
                                         bool wrong_checksum = false) {
    base[126] = static_cast<std::uint8_t>(blocks.size());
    std::vector<std::uint8_t> bytes = base.Sealed();
    for (std::vector<std::uint8_t> block : blocks) {
        block.resize(128, 0);
        unsigned sum = 0;
        for (int i = 0; i < 127; ++i) sum += block[i];
        block[127] = static_cast<std::uint8_t>((256 - sum % 256 + wrong_checksum) % 256);
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    return bytes;
}

vidsyn_tool::MonitorProfile Derive(const std::vector<std::uint8_t>& bytes) {
    const auto block = display_standards::ReadEdid(bytes);
    EXPECT_TRUE(block.edid) << block.error;
    return block.edid ? vidsyn_tool::DeriveMonitorProfile(*block.edid)
                      : vidsyn_tool::MonitorProfile{};
}

std::vector<std::string> Sources(const vidsyn_tool::MonitorProfile& p, const std::string& start) {
    std::vector<std::string> sources;
    for (const auto& t : p.timings)
        if (t.source.rfind(start, 0) == 0) sources.push_back(t.source);
    return sources;
}

bool Noted(const vidsyn_tool::MonitorProfile& p, const std::string& text) {
    for (const std::string& note : p.notes)
        if (note.find(text) != std::string::npos) return true;
    return false;
}

// A 3440x1440 detailed timing at 60 Hz (319.75 MHz), as monitors of that size carry it in their
// CTA-861 block only.
const std::vector<std::uint8_t> kUltrawideDtd = {0xE7, 0x7C, 0x70, 0xA0, 0xD0, 0xA0,
                                                 0x29, 0x50, 0x30, 0x20, 0x35, 0x00,
                                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A};

TEST(MonitorImport, ExtensionBlocks) {
    EdidBytes base;
    {
        // The video data block: a byte of 129 to 192 is a native code 1 to 64, others above
        // 128 name codes of their own; reserved and unknown codes and interlaced formats are
        // named in the notes. The HDMI block's VIC 1 is 3840x2160 at 30 Hz. The DTD after
        // the data blocks widens MaxResolution.
        std::vector<std::uint8_t> cta = {0x02, 0x03, 0, 0x00};
        const std::vector<std::uint8_t> vdb = {0x46, 0x1F, 0x90, 0x41, 0xC1, 0x80, 0x05};
        const std::vector<std::uint8_t> hdmi = {0x6B, 0x03, 0x0C, 0x00, 0x10, 0x00,
                                                0x00, 0x3C, 0x20, 0x00, 0x20, 0x01};
        const std::vector<std::uint8_t> unknown_extended = {0xE2, 0x55, 0x00};
        for (const auto* part : {&vdb, &hdmi, &unknown_extended})
            cta.insert(cta.end(), part->begin(), part->end());
        cta[2] = static_cast<std::uint8_t>(cta.size());
        cta.insert(cta.end(), kUltrawideDtd.begin(), kUltrawideDtd.end());
        const auto p = Derive(WithExtensions(base, {cta}));
        EXPECT_EQ(Sources(p, "CTA-861 VIC"),
                  std::vector<std::string>({"CTA-861 VIC 16 (native)", "CTA-861 VIC 31",
                                            "CTA-861 VIC 65", "CTA-861 VIC 193"}));
        EXPECT_EQ(Sources(p, "HDMI VIC"), std::vector<std::string>({"HDMI VIC 1"}));
        EXPECT_EQ(Sources(p, "CTA-861 DTD"), std::vector<std::string>({"CTA-861 DTD 1"}));
        EXPECT_TRUE(Noted(p, "block 1 (CTA-861): video data block: code 128 names no known"));
        EXPECT_TRUE(Noted(p, "CTA-861 VIC 5 is interlaced"));
        EXPECT_TRUE(Noted(p, "unknown extended data block 0x55"));
        EXPECT_EQ(p.max_resolution, "5120,2160");  // VIC 193 is 5120x2160
        // The base block's detailed timings come first, and the first of a size names it; of
        // the video formats, the native one names its size before the others.
        EXPECT_EQ(p.timings[0].source, "detailed timing 1 (preferred)");
        for (const auto& t : p.timings) {
            if (t.source == "CTA-861 VIC 31") {
                EXPECT_FALSE(t.section) << "1920,1080,8 named by 50 Hz before the native 60 Hz";
            }
        }
    }
    {
        // A wrong checksum in an extension block is a note; the base block is read; an
        // unknown tag is named.
        std::vector<std::uint8_t> cta = {0x02, 0x03, 4, 0x00};
        cta.insert(cta.end(), kUltrawideDtd.begin(), kUltrawideDtd.end());
        const auto p = Derive(WithExtensions(base, {cta}, true));
        EXPECT_EQ(p.max_resolution, "1600,1200");
        EXPECT_TRUE(Noted(p, "block 1 (tag 0x02): wrong checksum; not read"));
        EXPECT_TRUE(Noted(Derive(WithExtensions(base, {{0x55}})),
                          "block 1: unknown extension tag 0x55; not read"));
    }
    {
        // DisplayID 1.x type I and 2.x type VII: the same 1920x1080 at 60 Hz, 148.5 MHz,
        // clock counted in 10 kHz and in kHz, each less 1.
        const std::vector<std::uint8_t> timing = {0x04, 0x7F, 0x07, 0x17, 0x01, 0x57,
                                                  0x80, 0x2B, 0x00, 0x37, 0x04, 0x2C,
                                                  0x00, 0x03, 0x80, 0x04, 0x00};
        std::vector<std::uint8_t> v1 = {0x70, 0x12, 23,   0x00, 0x00, 0x03,
                                        0x00, 20,   0x01, 0x3A, 0x00};
        v1.insert(v1.end(), timing.begin(), timing.end());
        std::vector<std::uint8_t> v2 = {0x70, 0x20, 23,   0x00, 0x00, 0x22,
                                        0x00, 20,   0x13, 0x44, 0x02};
        v2.insert(v2.end(), timing.begin(), timing.end());
        for (auto* section : {&v1, &v2}) {
            unsigned sum = 0;
            for (std::size_t i = 1; i < section->size(); ++i) sum += (*section)[i];
            section->push_back(static_cast<std::uint8_t>((256 - sum % 256) % 256));
        }
        const auto p = Derive(WithExtensions(base, {v1, v2}));
        ASSERT_EQ(Sources(p, "DisplayID"),
                  std::vector<std::string>({"DisplayID type I", "DisplayID type VII"}));
        for (const auto& t : p.timings) {
            if (t.source.rfind("DisplayID", 0) != 0) continue;
            EXPECT_EQ(t.name, "1920,1080,8");
            EXPECT_EQ(t.timing.pixel_khz, 148500u) << t.source;
            EXPECT_EQ(std::vector<int>({t.timing.h_fp, t.timing.h_sync, t.timing.h_bp,
                                        t.timing.v_fp, t.timing.v_sync, t.timing.v_bp}),
                      std::vector<int>({88, 44, 148, 4, 5, 36}))
                << t.source;
            EXPECT_FALSE(t.timing.h_negative);
            EXPECT_FALSE(t.timing.v_negative);
        }
        EXPECT_EQ(p.max_resolution, "1920,1200");

        // A DisplayID structure on its own: identity and name from its product block.
        std::vector<std::uint8_t> only = {0x12, 0,   0x03, 0x00, 0x00, 0x00, 16, 'V',
                                          'S',  'Y', 0x34, 0x12, 0,    0,    0,  0,
                                          1,    30,  4,    'T',  'E',  'S',  'T'};
        only.insert(only.end(), v1.begin() + 5, v1.end() - 1);
        only[1] = static_cast<std::uint8_t>(only.size() - 4);
        unsigned sum = 0;
        for (std::uint8_t b : only) sum += b;
        only.push_back(static_cast<std::uint8_t>((256 - sum % 256) % 256));
        const auto alone = Derive(only);
        EXPECT_EQ(alone.device_desc, "TEST");
        EXPECT_EQ(alone.max_resolution, "1920,1080");
        EXPECT_EQ(Sources(alone, ""), std::vector<std::string>({"DisplayID type I"}));
    }
}

// The name descriptor's text ends at its newline or NUL; padding that is not printable never
// reaches DeviceDesc.
TEST(MonitorImport, NameDescriptorPadding) {
    struct Case {
        std::vector<std::uint8_t> text;
        const char* desc;
    };
    const Case cases[] = {
        {{'V', 'W', '1', '9', '2', 'S', 0xFF, 0xFF, 0x0A}, "VW192S"},
        {{'2', '7', 'C', '1', 'U', 0x00, 0x0A, 0x00}, "27C1U"},
        {{'A', 'B', ' ', ' ', 0x0A, 'X'}, "AB"},
        {{0x00, 0x0A, ' '}, "VSY 1234"},
        {{'A', 0x07, 'B', 0x0A}, "AB"},
    };
    for (const Case& c : cases) {
        EdidBytes edid;
        edid.TextDescriptor(4, 0xFC);
        for (std::size_t i = 0; i < c.text.size(); ++i) edid[54 + 54 + 5 + i] = c.text[i];
        EXPECT_EQ(Derive(edid).device_desc, c.desc);
    }
}

TEST(MonitorImport, BadInputExitsTwoSayingWhatAndWhere) {
    MachineFolder files;
    EdidBytes good;
    std::string bad_checksum = good.Text();
    bad_checksum[127] = static_cast<char>(bad_checksum[127] + 1);
    std::string wrong_header = good.Text();
    wrong_header[3] = 0x7F;
    const std::string decoded = ReadAll(kTestData / "GSM446F-18E294411824.txt");
    std::string bad_digit = decoded;
    bad_digit.replace(bad_digit.find("1e 6d"), 5, "1e 6g");
    struct Case {
        const char* name;
        std::string content;
        const char* message;
    };
    const Case cases[] = {
        {"checksum.bin", bad_checksum,
         "wrong checksum: bytes 0 to 127 of the base block add up "
         "to 0x01 modulo 256, not 0; the checksum at byte 127"},
        {"header.bin", wrong_header, "wrong header: byte 3 is 0x7F"},
        {"displayid.bin", std::string("\x12\x03\x00\x00\x00\x01\x02\x03\x04", 9),
         "wrong header: byte 0 is 0x12"},
        {"short.bin", good.Text().substr(0, 100), "the EDID is 100 bytes long"},
        {"short.txt", "00 ff ff ff ff ff ff 00\n", "the EDID is 8 bytes long"},
        {"words.txt", "00 ff ff\nff ff ff zz 00\n", "line 2, column 10: \"zz\" is not a hex dump"},
        {"decoded.txt", bad_digit, "line 3, column 28: \"6g\" is not a hex dump"},
        {"empty.txt", "\n", "holds no bytes"},
    };
    for (const Case& c : cases) {
        files.Write(c.name, c.content);
        const auto run = RunVidsyn("monitor import '" + (files.path() / c.name).string() + "'");
        EXPECT_EQ(run.status, 2) << c.name;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.name;
    }
    // Standard input is read up to the longest input an EDID can come in, not to its end.
    const auto endless =
        RunShell("head -c 100000000 /dev/zero | " + ProgramPath("vidsyn") + " monitor import -");
    EXPECT_EQ(endless.status, 2);
    EXPECT_NE(endless.err.find("longer than 4194304 bytes"), std::string::npos) << endless.err;
}

TEST(MonitorImport, ReadsBinaryWithExtensionsAndHexDumps) {
    const std::string binary = ReadAll(kTestData / "two-detailed.bin");
    std::string hex;
    for (unsigned char c : binary)
        hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
    std::string with_extension = binary + std::string(128, '\x02');
    const auto from = [](const std::string& content) {
        const auto input = display_standards::ReadEdidInput(content);
        EXPECT_EQ(input.error, "");
        const auto block = display_standards::ReadEdid(input.bytes);
        EXPECT_TRUE(block.edid) << block.error;
        return block.edid ? vidsyn_tool::DeriveMonitorProfile(*block.edid).max_resolution : "";
    };
    EXPECT_EQ(from(binary), "1600,1200");
    EXPECT_EQ(from(with_extension), "1600,1200");
    EXPECT_EQ(from(hex.substr(0, 100) + "\n  " + hex.substr(100) + "\n"), "1600,1200");
    EXPECT_EQ(from(ReadAll(kTestData / "two-detailed-decoded.txt")), "1600,1200");
}

// Without --machine the bundled example is read where it lies and never written: its files
// keep their times.
TEST(MonitorImport, WithoutMachineLeavesTheExampleAsItIs) {
    const fs::path example = VIDSYN_SOURCE_DIR "/examples/machine";
    const auto times = [&] {
        std::map<std::string, fs::file_time_type> t;
        for (const auto& entry : fs::recursive_directory_iterator(example))
            t[entry.path().string()] = entry.last_write_time();
        return t;
    };
    const auto before = times();
    const auto run =
        RunVidsyn("monitor import '" + (kTestData / "two-detailed.bin").string() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"MaxResolution\"=\"1600,1200\""), std::string::npos) << run.out;
    EXPECT_EQ(times(), before);
}

std::string WithoutCarriageReturns(std::string text) {
    // remove only moves the kept characters forward and erase cuts off the rest. Expected texts
    // can then be written with "\n" whatever line ends the file has.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// A monitor of at most 1024 x 768 that MONITOR.INI knows by its name and lists with the
// example monitor's modes up to 1280 x 1024.
class SmallMonitorMachine : public ExampleMachine {
  public:
    SmallMonitorMachine() {
        std::string monitors = ReadProfile("MONITOR.INI");
        // Only the nine characters of the heading are replaced, and its old line end then closes
        // the new key line. Both kinds of line end are tried because the search text includes it.
        monitors.replace(
            monitors.find("[MONITOR]\r\n") != std::string::npos ? monitors.find("[MONITOR]\r\n")
                                                                : monitors.find("[MONITOR]\n"),
            std::string("[MONITOR]").size(), "[MONITOR]\nSMALL TEST=Example 17 inch monitor");
        WriteProfile("MONITOR.INI",
                     monitors + "\n[SMALL TEST]\nmonitor_id=2\nmaxKHz=64\nminKHz=31\n");
        EdidBytes small;
        small.ClearTimingLists();
        // The two bits give the monitor its largest mode, 1024 x 768; clearing the lists first is
        // what keeps larger standard timings from outdoing it.
        small[35] = 0x20, small[36] = 0x08;  // 640x480 and 1024x768 at 60 Hz
        // Needed as well as the clearing of the lists, because a detailed timing counts towards
        // the maximum resolution.
        small.TextDescriptor(2, 0x10);       // no 1600x1200 detailed timing
        small.TextDescriptor(4, 0xFC, "SMALL TEST");
        Write("small.bin", small.Text());
    }
    // The quotes are for the shell that runs the command, in case the temporary path has blanks in
    // it.
    std::string Edid() const { return "'" + (path() / "small.bin").string() + "'"; }
};

std::vector<std::string> ModeNames(const std::string& modes_json) {
    std::vector<std::string> names;
    // With exceptions off, text that is no JSON gives a discarded value. It ends as an empty list,
    // so callers assert that the list is not empty before they use back().
    const json modes = json::parse(modes_json, nullptr, false);
    if (modes.is_discarded() || !modes.contains("monitor_profile")) return names;
    for (const json& mode : modes["monitor_profile"]["modes"]) names.push_back(mode["name"]);
    return names;
}

TEST(MonitorImport, InstalledMonitorBoundsTheModeTableAndKeepsEverythingElse) {
    SmallMonitorMachine machine;
    // The state before the install is kept for the later comparisons. Carriage returns are dropped
    // from the registry on both sides, so these comparisons do not cover its line ends.
    const std::string registry_before = WithoutCarriageReturns(machine.Read("registry.reg"));
    const std::string timing_before = machine.ReadProfile("TIMING.INI");
    const auto before = RunVidsyn(machine.Option() + "modes --json");
    ASSERT_EQ(before.status, 0) << before.err;
    ASSERT_FALSE(ModeNames(before.out).empty()) << before.out;
    // The last name in the list is the largest mode, so this shows that 1280 x 1024 was on offer
    // and that its absence later is due to the install.
    EXPECT_EQ(ModeNames(before.out).back(), "1280,1024,24");

    const auto install = RunVidsyn(machine.Option() + "monitor import --install " + machine.Edid());
    ASSERT_EQ(install.status, 0) << install.err << install.out;
    const auto after = RunVidsyn(machine.Option() + "modes --json");
    ASSERT_EQ(after.status, 0) << after.err;
    const auto names = ModeNames(after.out);
    ASSERT_FALSE(names.empty()) << after.out;
    EXPECT_EQ(names.back(), "1024,768,24");
    EXPECT_NE(after.out.find("\"monitor_name\": \"SMALL TEST\""), std::string::npos) << after.out;
    EXPECT_NE(after.out.find("\"max_width\": 1024,"), std::string::npos) << after.out;

    // registry.reg: the monitor's three values replaced, its old Modes key gone, every other
    // line as it was.
    const std::string registry = WithoutCarriageReturns(machine.Read("registry.reg"));
    EXPECT_NE(registry.find("[HKEY_LOCAL_MACHINE\\ENUM\\MONITOR\\EXAMPLE17\\0001]\n"
                            "\"DeviceDesc\"=\"SMALL TEST\"\n\"Driver\"=\"MONITOR\\\\0000\"\n"),
              std::string::npos)
        << registry;
    EXPECT_NE(registry.find("\"MaxResolution\"=\"1024,768\""), std::string::npos) << registry;
    EXPECT_EQ(registry.find("Modes\\1280,1024"), std::string::npos) << registry;
    EXPECT_NE(registry.find("Modes\\1024,768]\n\"Mode1\"=\"30-275,48-144,-,-\""), std::string::npos)
        << registry;
    // The stretch from the ENUM\ROOT key up to the monitor's class key is searched for as one
    // block, so an added, lost or reordered line within it would be noticed.
    const std::string untouched =
        registry_before.substr(registry_before.find("\n[HKEY_LOCAL_MACHINE\\ENUM\\ROOT"));
    EXPECT_NE(
        registry.find(untouched.substr(
            0, untouched.find(
                   "\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Class\\MONITOR"))),
        std::string::npos);
    EXPECT_NE(registry.find("[HKEY_LOCAL_MACHINE\\hardware\\tavk]\n\"TVNorm\"=\"1\""),
              std::string::npos);

    // TIMING.INI: the old file as it was, the sections it lacked (720,400,8 only) after it.
    const std::string timing = machine.ReadProfile("TIMING.INI");
    // The old text must be an exact prefix of the new file, carriage returns included: the install
    // may append sections but not rewrite the user's.
    EXPECT_EQ(timing.substr(0, timing_before.size()), timing_before);
    // The search starts behind the old text, where a hit would be a second section for a mode the
    // file already had.
    EXPECT_EQ(timing.find("[1024,768,8]", timing_before.size()), std::string::npos);
    EXPECT_NE(install.out.find("added none"), std::string::npos) << install.out;

    // A second install changes nothing.
    const auto again = RunVidsyn(machine.Option() + "monitor import --install " + machine.Edid());
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(WithoutCarriageReturns(machine.Read("registry.reg")), registry);
    EXPECT_EQ(machine.ReadProfile("TIMING.INI"), timing);
}

// --install says of each timing whether the library's mode table on the machine reaches it,
// and why not; set of a reached one programs the imported timing. Here 1280x1024 at 108 MHz
// with porches of its own (front porch 56 where the example's timing has 48), in place of
// the example's section of that name.
TEST(MonitorImport, InstallSaysWhichTimingsSetReaches) {
    ExampleMachine machine;
    std::string timing = machine.ReadProfile("TIMING.INI");
    const std::size_t section = timing.find("[1280,1024,8]");
    ASSERT_NE(section, std::string::npos);
    timing.erase(section, timing.find("[1280,1024,16]") - section);
    machine.WriteProfile("TIMING.INI", timing);
    EdidBytes edid;
    edid.ClearTimingLists();
    const std::uint8_t dtd[18] = {0x30, 0x2A, 0x00, 0x98, 0x51, 0x00, 0x2A, 0x40, 0x38,
                                  0x70, 0x13, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1E};
    for (int i = 0; i < 18; ++i) edid[54 + i] = dtd[i];
    edid[35] = 0x20;  // 640x480 at 60 Hz: TIMING.INI's own section of that name is the same
    edid[36] = 0x02;  // 1024x768 at 75 Hz: another timing than TIMING.INI's
    machine.Write("edid.bin", edid.Text());
    const auto install = RunVidsyn(machine.Option() + "monitor import --install '" +
                                   (machine.path() / "edid.bin").string() + "'");
    ASSERT_EQ(install.status, 0) << install.err << install.out;
    for (const char* line : {
             "  1280,1024,8 (detailed timing 1 (preferred)): set reaches it\n",
             "  1600,1200,8 (detailed timing 2): set reaches it\n",
             "  640,480,8 (established timing 640x480 at 60 Hz, DMT 0x04): set reaches it\n",
             "  1024,768,8 (established timing 1024x768 at 75 Hz, DMT 0x12): not reached: "
             "TIMING.INI keeps another timing of this name",
         })
        EXPECT_NE(install.out.find(line), std::string::npos) << line << "\n" << install.out;
    const auto set = RunVidsyn(machine.Option() + "set 1280x1024x8");
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_NE(set.out.find("encode 1688 x 1066 total, 1280 x 1024 shown, h retrace 1336-1448"),
              std::string::npos)
        << set.out;
    // A card whose file gives the mode another clock: the timing is not what set programs.
    std::string card = machine.ReadProfile("card021A.ini");
    card.replace(card.find("pll=108.000"), 11, "pll=135.000");
    machine.WriteProfile("card021A.ini", card);
    const auto json_install = RunVidsyn(machine.Option() + "monitor import --install --json '" +
                                        (machine.path() / "edid.bin").string() + "'");
    ASSERT_EQ(json_install.status, 0) << json_install.err;
    const json reach = json::parse(json_install.out)["reach"];
    ASSERT_FALSE(reach.empty());
    EXPECT_EQ(reach[0]["name"], "1280,1024,8");
    EXPECT_EQ(reach[0]["reached"], false);
    EXPECT_EQ(reach[0]["why"],
              "beyond the card's clock: the card file sets 135.000 MHz for the mode, the timing "
              "needs 108.000 MHz");
}

// --install takes the folder's one write lock, the one a profile put, a store, the installer
// and a restart take: while another writer holds it, the import waits and writes nothing (it
// is stopped here after two seconds of waiting); once it is free, the import goes ahead.
TEST(MonitorImport, InstallWaitsForTheFoldersWriteLock) {
    SmallMonitorMachine machine;
    const std::string registry = machine.Read("registry.reg");
    const std::string install = machine.Option() + "monitor import --install " + machine.Edid();
    {
        // The lock lives until the end of this block, and the second install below depends on its
        // release there. Without waiting, a lock held elsewhere shows in held() instead of hanging
        // the test.
        const simpc::FolderLock writer(machine.path(), simpc::kWriteLockFileName, /*wait=*/false);
        ASSERT_TRUE(writer.held());
        const auto waiting = RunVidsyn(install, "", "timeout 2 ");
        // 124 is the status of timeout when it had to stop the command. Any other value means that
        // the tool ended by itself within the two seconds.
        EXPECT_EQ(waiting.status, 124) << "did not wait for the lock: " << waiting.err;
        EXPECT_EQ(machine.Read("registry.reg"), registry);
    }
    const auto run = RunVidsyn(install);
    EXPECT_EQ(run.status, 0) << run.err;
    // Proves that this install does change the registry, without which the unchanged file during
    // the wait would say nothing.
    EXPECT_NE(machine.Read("registry.reg"), registry);
    EXPECT_FALSE(machine.Exists("installer.lock")) << "a lock file of its own";
}

TEST(MonitorImport, FailedInstallLeavesTheFilesAsTheyWere) {
    ExampleMachine machine;
    const std::string edid = "'" + (kTestData / "two-detailed.bin").string() + "'";
    const std::string registry = machine.Read("registry.reg");
    const std::string timing = machine.ReadProfile("TIMING.INI");
    const fs::path timing_file = machine.path() / vidsyn_test::kTimingFolder / "TIMING.INI";
    struct Case {
        const char* what;
        std::string prefix;  // shell words before the tool
        bool read_only;
        const char* message;
    };
    // The first case fails before writing and the second in the middle of it: in a POSIX shell
    // ulimit -f counts blocks of 512 bytes, so 4 allow 2048 bytes per file. The limit holds for
    // the shell of that run alone.
    const Case cases[] = {
        {"read-only TIMING.INI", "", true, "is read-only; it was not changed"},
        {"file size limit of 2 KiB", "ulimit -f 4; ", false, "File too large"},
    };
    for (const Case& c : cases) {
        if (c.read_only)
            fs::permissions(timing_file, fs::perms::owner_write, fs::perm_options::remove);
        const auto run =
            RunVidsyn(machine.Option() + "monitor import --install " + edid, "", c.prefix);
        // Write permission is given back before the checks, so the next case meets a writable file
        // and its failure is due to the size limit alone.
        fs::permissions(timing_file, fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(run.status, 1) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
        // Both files are compared, since an install that stopped between them would leave registry
        // and timings out of step.
        EXPECT_EQ(machine.Read("registry.reg"), registry) << c.what;
        EXPECT_EQ(machine.ReadProfile("TIMING.INI"), timing) << c.what;
        // A leftover file with the ending ".new" beside TIMING.INI would show that a failed write
        // was not cleared away.
        EXPECT_FALSE(fs::exists(timing_file.string() + ".new")) << c.what;
    }
    const auto no_machine = RunVidsyn("monitor import --install " + edid);
    // Status 2 marks a wrong call here, as opposed to the 1 of an install that was tried and
    // failed.
    EXPECT_EQ(no_machine.status, 2);
    EXPECT_NE(no_machine.err.find("--install needs --machine"), std::string::npos);
}

// What the folder flush of a replacement saw: the folder, and the file's content then.
struct FlushSeen {
    int calls = 0;
    fs::path folder;
    std::string content;
    bool new_file_left = false;
    bool fail = false;
} flush_seen;

bool WatchedFlush(const fs::path& folder) {
    ++flush_seen.calls;
    flush_seen.folder = folder;
    flush_seen.content = ReadAll(folder / "TIMING.INI");
    flush_seen.new_file_left = fs::exists(folder / "TIMING.INI.new");
    if (!flush_seen.fail) return vidsyn_tool::FlushFolder(folder);
    errno = EIO;
    return false;
}

// A replacement flushes the file's folder once the rename is done, so that the rename
// survives a crash of the system; a flush that fails is reported, the new content in place.
TEST(MonitorImport, ReplacementFlushesTheFolderAfterTheRename) {
    MachineFolder folder;
    const fs::path file = folder.path() / "TIMING.INI";
    folder.Write("TIMING.INI", "old");
    for (const bool fail : {false, true}) {
        flush_seen = FlushSeen{};
        flush_seen.fail = fail;
        const std::string content = fail ? "newer" : "new";
        std::string error;
        const vidsyn_tool::Replacement result =
            vidsyn_tool::ReplaceFileContent(file, content, error, WatchedFlush);
        EXPECT_EQ(result, fail ? vidsyn_tool::Replacement::kNotFlushed
                               : vidsyn_tool::Replacement::kReplaced);
        EXPECT_EQ(flush_seen.calls, 1);
        EXPECT_EQ(flush_seen.folder, folder.path());
        EXPECT_EQ(flush_seen.content, content) << "flushed before the rename";
        EXPECT_FALSE(flush_seen.new_file_left);
        EXPECT_EQ(ReadAll(file), content);
        EXPECT_EQ(error, fail ? file.string() +
                                    " holds the new content, but its folder could not be flushed "
                                    "to the disk (Input/output error): a crash now may bring the "
                                    "old file back"
                              : "");
    }
}

}  // namespace
