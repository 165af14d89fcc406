// The driver-service test machine: profile files made from a list of modes.
#include "tests/service/driver_machine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "vidsyn/service/library.h"

namespace vidsyn_test {

namespace {

// The zeros matter: sscanf leaves a field alone when the name ends or stops matching before it.
struct ModeSize {
    unsigned width = 0, height = 0, bpp = 0;
};

ModeSize SizeOf(const std::string& name) {
    ModeSize size;
    // The starred sets skip a run of commas, asterisks or x's without storing it, so "1024,768,16"
    // and "1024x768x16" read alike.
    std::sscanf(name.c_str(), "%u%*[,*x]%u%*[,*x]%u", &size.width, &size.height, &size.bpp);
    return size;
}

// Monitor modes come first, then the TV modes not yet seen. A mode in both lists, as 640,480,8 is
// by default, thus gets one section in the card file and in TIMING.INI.
std::vector<std::string> AllModes(const DriverMachineSetup& setup) {
    std::vector<std::string> all;
    std::set<std::string> seen;
    for (const auto* list : {&setup.monitor_modes, &setup.tv_modes})
        for (const auto& name : *list)
            if (seen.insert(name).second) all.push_back(name);
    return all;
}

// The depth sections of the card's scripts: only 24 bits per pixel turns the streams
// registers on.
const char kDepthSections[] =
    "[REGDEF]\nSR=0x0A,0x40,0x14,0x07\nstreams=0\n0x3A=0x15\n0x40=0x01\n0x58=0x13\n"
    "0x81EC=0x1111,0x2222,0x3333\n"
    "[4BPP]\nSR=0x17,0x00\nDAC=0x00\n0x50=0x00\n"
    "[8BPP]\nSR=0x17,0x00\nDAC=0x00\n0x50=0x00\n"
    "[15BPP]\nSR=0x17,0x10\nDAC=0x20\n0x50=0x10\n"
    "[16BPP]\nSR=0x17,0x10\nDAC=0x30\n0x50=0x10\n"
    "[24BPP]\nSR=0x17,0x20\nDAC=0x50\nstreams=1\n0x50=0x30\n"
    "[32BPP]\nSR=0x17,0x30\nDAC=0x70\nstreams=1\n0x50=0x30\n"
    "[MCFG]\ndefault=0x6B,0x2B,0x00,0x00\n";

}  // namespace

std::string CardFileFor(const DriverMachineSetup& setup) {
    // The two TV names are section names in MONITOR.INI: "PAL TV" must stay the same as the
    // section MonitorIniFor writes.
    std::string text =
        "[VERSION]\nver=1.0\n[CARD]\ncard_id=0x021A\nram=" + std::to_string(setup.ram_mib) +
        "\ndac=988\npll=988\nprocessor=" + std::to_string(setup.processor) +
        "\ntv_monitor_pal=PAL TV\ntv_monitor_ntsc=NTSC TV\n[RESOLUTIONS]\n";
    for (const auto& name : AllModes(setup)) text += name + "=1\n";
    text += kDepthSections;
    for (const auto& name : AllModes(setup))
        text += "[" + name + "]\npll=25.175,0x7D,0x67,0x00,0x00\n";
    return text;
}

std::string MonitorIniFor(const DriverMachineSetup& setup) {
    std::string text = "[VERSION]\nver=1.0\n[UNKNOWN monitor]\nmaxKHz=100\nminKHz=20\n";
    for (const auto& name : setup.monitor_modes) text += name + "=0,0,0,0\n";
    // Without TV modes the whole PAL TV section is left out, not written empty.
    if (!setup.tv_modes.empty()) {
        text += "[PAL TV]\nmaxKHz=100\nminKHz=20\n";
        for (const auto& name : setup.tv_modes) text += name + "=0,0,0,0\n";
    }
    return text + setup.monitor_ini_extra;
}

// A plain 60 Hz timing for any size: a quarter of the line and a twenty-fourth of the frame
// outside the picture.
std::string TimingIniFor(const DriverMachineSetup& setup) {
    std::string text = "[VERSION]\nver=1.0\n";
    for (const auto& name : AllModes(setup)) {
        ModeSize s = SizeOf(name);
        // Horizontal values are rounded up to multiples of 8, the width of a character. For
        // 800x600: total 1000, front porch 24, sync 80, which leaves 96 for the back porch.
        unsigned h_total = (s.width + s.width / 4 + 7) / 8 * 8;
        unsigned h_fp = (s.width / 40 + 7) / 8 * 8;
        unsigned h_sync = (s.width / 10 + 7) / 8 * 8;
        // 600 lines give 600 + 25 + 3 = 628. Taking off the picture and the 4 lines of V_FP and
        // V_SYNC leaves a V_BP of 24.
        unsigned v_total = s.height + s.height / 24 + 3;
        char block[512];
        // 1000 * 628 * 60 / 1000 = 37680 kHz, printed as 37.680. The %03u keeps leading zeros of
        // the fraction, so 40 kHz over reads .040 and not .40.
        unsigned pixel_khz = h_total * v_total * 60 / 1000;
        std::snprintf(block, sizeof block,
                      "[%s]\nH_TOTAL=%u\nH_DISP=%u\nH_FP=%u\nH_SYNC=%u\nH_BP=%u\nV_TOTAL=%u\n"
                      "V_DISP=%u\nV_FP=1\nV_SYNC=3\nV_BP=%u\nHz=60.000\nMHz=%u.%03u\n",
                      name.c_str(), h_total, s.width, h_fp, h_sync,
                      h_total - s.width - h_fp - h_sync, v_total, s.height, v_total - s.height - 4,
                      pixel_khz / 1000, pixel_khz % 1000);
        text += block;
    }
    return text;
}

// The parameter is moved from, so the body must read setup_. All files are written here, which
// lets a test change them through folder() before Start loads the PC.
DriverMachine::DriverMachine(DriverMachineSetup setup) : setup_(std::move(setup)) {
    folder_.Write("machine.ini",
                  "[windows]\nversion=3.95\n[card]\nid=0x021A\n" + setup_.machine_ini_extra);
    folder_.WriteProfile("card021A.ini", CardFileFor(setup_));
    folder_.WriteProfile("MONITOR.INI", MonitorIniFor(setup_));
    folder_.WriteProfile("TIMING.INI", TimingIniFor(setup_));
    if (!setup_.registry.empty()) folder_.Write("registry.reg", setup_.registry);
}

// The global library outlives this machine, so its pointer to the PC must go before pc_ is freed.
// The comparison leaves it alone when it already points to another platform.
DriverMachine::~DriverMachine() {
    if (pc_ && vidsyn::service::GlobalLibrary().platform == pc_.get())
        vidsyn::service::GlobalLibrary().platform = nullptr;
}

// The order matters: the library needs the loaded PC as its platform, and the selector handed over
// comes from that PC's configuration.
void DriverMachine::Start() {
    pc_ = folder_.Load();
    ASSERT_TRUE(pc_);
    vidsyn::service::LoadGlobalLibrary(pc_.get());
    DriverResources resources = {};
    resources.mmio_selector = pc_->config().mmio_selector;
    ASSERT_EQ(VIDSYN(VIDSYN_SET_RESOURCES, 0, &resources), 0);
}

void DriverMachine::StartEnabled() {
    Start();
    ASSERT_EQ(VIDSYN(VIDSYN_ENABLE, 0, nullptr), 0x1000);
}

vidsyn::LibraryState& DriverMachine::lib() {
    return vidsyn::service::GlobalLibrary();
}

namespace {

// Collects the values in trace order from both ways of writing an indexed register. A byte goes to
// the data port, one above the index port, with the index noted in the entry. A word to the index
// port carries the index low and the value high: 0x1017 writes 0x10 to register 0x17.
std::vector<std::uint8_t> IndexedWrites(const simpc::SimulatedPc& pc, std::uint16_t index_port,
                                        std::uint8_t index) {
    std::vector<std::uint8_t> values;
    for (const simpc::TraceEntry& e : pc.trace().entries()) {
        // Entries marked ignored are left out, so the result holds only writes that counted.
        if (e.ignored) continue;
        if (e.kind == simpc::TraceKind::kOut && e.port == index_port + 1 && e.index == index)
            values.push_back(static_cast<std::uint8_t>(e.value));
        if (e.kind == simpc::TraceKind::kOut16 && e.port == index_port && (e.value & 0xFF) == index)
            values.push_back(static_cast<std::uint8_t>(e.value >> 8));
    }
    return values;
}

}  // namespace

std::vector<std::uint8_t> SequencerWrites(const simpc::SimulatedPc& pc, std::uint8_t index) {
    return IndexedWrites(pc, 0x3C4, index);
}

// 0x3D4 is the colour address of the CRT controller; writes through the monochrome address 0x3B4
// are not found.
std::vector<std::uint8_t> CrtcWrites(const simpc::SimulatedPc& pc, std::uint8_t index) {
    return IndexedWrites(pc, 0x3D4, index);
}

// Unlike IndexedWrites, this counts ignored entries too: an access is a touch even without effect.
bool TouchedHardware(const simpc::SimulatedPc& pc) {
    for (const simpc::TraceEntry& e : pc.trace().entries())
        if (e.kind != simpc::TraceKind::kEvent) return true;
    return false;
}

// A result of 0 can also mean that 0 was written; a test that must tell them apart has to look in
// pc.mmio() itself.
std::uint32_t Mmio(const simpc::SimulatedPc& pc, std::uint16_t offset) {
    auto it = pc.mmio().find(offset);
    return it == pc.mmio().end() ? 0 : it->second;
}

ModeRequest Wish(std::uint16_t width, std::uint16_t height, std::uint16_t bpp,
                 std::uint16_t virtual_width) {
    // Fields the parameters do not cover start at zero.
    ModeRequest mode = {};
    mode.width = width;
    mode.height = height;
    mode.bpp = bpp;
    mode.virtual_width = virtual_width;
    return mode;
}

}  // namespace vidsyn_test
