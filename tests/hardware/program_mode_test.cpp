// The whole mode programming sequence on the simulated PC with the example machine's profile
// files, checked through what the simulated card holds afterwards: its registers, the timing
// they decode to, the clocks its synthesizer makes, its memory-mapped registers, what its aux
// port received, and the virtual time the sequence took.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "simpc/simulated_pc.h"
#include "tests/support/machine_folder.h"
#include "vidsyn/hardware/aux_port.h"
#include "vidsyn/hardware/mode_programming.h"
#include "vidsyn/records/library_state.h"

namespace vidsyn_test {
namespace {

using namespace vidsyn::hardware;

constexpr const char* kCardFile = "C/WINDOWS/TAVK/TIMING/card021A.ini";

// Published timings of the example table, independent of the profile files.
struct PublishedTiming {
    std::uint16_t width, height;
    double mhz;
    int h_sync_start, h_sync_end, h_total;
    int v_sync_start, v_sync_end, v_total;
    bool negative_sync;
};
const PublishedTiming kExampleTimings[] = {
    {640, 480, 25.175, 656, 752, 800, 490, 492, 525, true},
    {800, 600, 40.000, 840, 968, 1056, 601, 605, 628, false},
    {1024, 768, 65.000, 1048, 1184, 1344, 771, 777, 806, true},
    {1280, 1024, 108.000, 1328, 1440, 1688, 1025, 1028, 1066, false},
};

// The example machine on the simulated PC, with the monitor profile set up for one mode as
// start-up and a mode set leave it, and the driver's resources handed over.
class ExampleMachine {
  public:
    explicit ExampleMachine(const std::string& machine_ini = "[card]\nid=0x021A\n")
        : folder_(VIDSYN_SOURCE_DIR "/examples/machine") {
        folder_.Write("machine.ini", machine_ini);
    }
    // Replaces text in the example card file before loading.
    void EditCardFile(const std::string& from, const std::string& to) {
        std::string text = folder_.Read(kCardFile);
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        folder_.Write(kCardFile, text);
    }
    void Load(std::uint16_t width, std::uint16_t height, std::uint16_t bpp) {
        pc = folder_.Load();
        ASSERT_TRUE(pc);
        lib = std::make_unique<vidsyn::LibraryState>();
        lib->platform = pc.get();
        lib->resources.mmio_selector = pc->mmio_selector();
        vidsyn::DisplayProfile& p = lib->monitor_profile;
        std::strcpy(p.card_file, "card021A.ini");
        std::strcpy(p.monitor_name, "Example 17 inch monitor");
        p.card_id = 0x021A;
        p.pll = 988;
        p.dac_type = 988;
        auto& row = p.modes[0];
        row.width = width;
        row.height = height;
        row.bpp = bpp;
        std::snprintf(row.name, sizeof row.name, "%u,%u,%u", width, height, bpp);
        p.mode_count = 1;
        p.cur_mode = 0;
        p.cur_width = width;
        p.cur_height = height;
        p.cur_bpp = bpp;
    }
    vidsyn::DisplayProfile& profile() { return lib->monitor_profile; }
    // Runs ProgramMode; returns its result and the virtual time it took in ms.
    std::int16_t Program(double* duration_ms = nullptr) {
        const std::uint64_t start = pc->time_ns();
        const std::int16_t result = ProgramMode(*lib, profile());
        if (duration_ms) *duration_ms = static_cast<double>(pc->time_ns() - start) / 1e6;
        return result;
    }
    bool ScreenOn() const {
        return (pc->card().sr[0x01] & 0x20) == 0 && pc->card().dac_mask == 0xFF;
    }

    std::unique_ptr<simpc::SimulatedPc> pc;
    std::unique_ptr<vidsyn::LibraryState> lib;

  private:
    MachineFolder folder_;
};

TEST(ProgramModeOnTheExampleMachine, EveryModeProgramsCompletely) {
    for (const PublishedTiming& t : kExampleTimings) {
        for (const std::uint16_t bpp : {8, 16, 24}) {
            const std::string mode = std::to_string(t.width) + "x" + std::to_string(bpp);
            ExampleMachine m;
            m.Load(t.width, t.height, bpp);
            ASSERT_EQ(m.Program(), 0) << mode;
            const simpc::CardRegisters& card = m.pc->card();
            EXPECT_TRUE(m.ScreenOn()) << mode;
            EXPECT_EQ(m.pc->counters().locked_writes(), 0) << mode;
            EXPECT_EQ(m.pc->counters().bad_selector_accesses, 0) << mode;
            EXPECT_EQ(m.pc->counters().misaligned_mmio_accesses, 0) << mode;

            // The registers encode the published timing.
            const simpc::CrtcTiming crtc = m.pc->crtc_timing();
            EXPECT_EQ(crtc.h_total_px(), t.h_total) << mode;
            EXPECT_EQ(crtc.h_display_px(), t.width) << mode;
            EXPECT_EQ(crtc.h_retrace_start_px(), t.h_sync_start) << mode;
            EXPECT_EQ(crtc.h_retrace_end_px(), t.h_sync_end) << mode;
            EXPECT_EQ(crtc.v_total, t.v_total) << mode;
            EXPECT_EQ(crtc.v_display, t.height) << mode;
            EXPECT_EQ(crtc.v_retrace_start, t.v_sync_start) << mode;
            EXPECT_EQ(crtc.v_retrace_end, t.v_sync_end) << mode;
            EXPECT_EQ((card.misc & 0xC0) == 0xC0, t.negative_sync) << mode;

            // The synthesizer makes the mode's pixel clock, and the picture runs on it.
            const simpc::ProgrammedClocks clocks = m.pc->clocks();
            ASSERT_TRUE(clocks.pixel_mhz && clocks.dot_mhz && clocks.memory_mhz) << mode;
            EXPECT_NEAR(*clocks.pixel_mhz, t.mhz, t.mhz * 0.005) << mode;
            EXPECT_EQ(*clocks.dot_mhz, *clocks.pixel_mhz) << mode;
            EXPECT_NEAR(*clocks.memory_mhz, 60.0, 0.3) << mode;
            const double refresh = m.pc->frame_timing().refresh_hz();
            EXPECT_NEAR(refresh, 60.0, 0.6) << mode;

            // Depth: the DAC value (the 1280 x 1024 x 8 mode has its own) and the streams.
            const std::uint8_t dac = t.width == 1280 && bpp == 8 ? 0x10
                                     : bpp == 8                  ? 0x00
                                     : bpp == 16                 ? 0x30
                                                                 : 0x50;
            EXPECT_EQ(card.sr[0x0B], dac) << mode;
            const bool streams = bpp == 24;
            EXPECT_EQ((card.cr[0x67] & 0x0C) == 0x0C, streams) << mode;
            const auto last = m.pc->mmio().find(0x8200);
            EXPECT_EQ(last != m.pc->mmio().end() && last->second == 0x6088, streams) << mode;

            // The line pitch: the offset register and the drawing engine's strides.
            const std::uint32_t bytes = t.width * ((bpp + 1) / 8u);
            EXPECT_EQ(m.pc->mmio().at(0xA4E4), bytes * 0x10001u) << mode;
            const int offset = card.cr[0x13] | ((card.cr[0x51] & 0x30) << 4);
            EXPECT_EQ(offset, bpp == 24   ? t.width / 8 * 3
                              : bpp == 16 ? t.width / 4
                                          : t.width / 8)
                << mode;
            if (streams) {
                EXPECT_EQ(m.pc->mmio().at(0x81C8), bytes) << mode;
            }
        }
    }
}

TEST(ProgramModeOnTheExampleMachine, StopsWithTheScreenDark) {
    enum class Fault { kNoModeSection, kNoDepthSection, kUnknownPll, kUnknownDac };
    for (const Fault fault :
         {Fault::kNoModeSection, Fault::kNoDepthSection, Fault::kUnknownPll, Fault::kUnknownDac}) {
        const int f = static_cast<int>(fault);
        ExampleMachine m;
        if (fault == Fault::kNoModeSection)
            m.EditCardFile("[640,480,8]\r\npll=", "[640,480,9]\r\npll=");
        if (fault == Fault::kNoDepthSection) m.EditCardFile("[8BPP]", "[8BPP-not]");
        if (fault == Fault::kUnknownDac) m.EditCardFile("dac=988", "dac=999");
        m.Load(640, 480, 8);
        if (fault == Fault::kUnknownPll) m.profile().pll = 1;
        const std::uint8_t sr11_before = m.pc->card().sr[0x11];

        EXPECT_EQ(m.Program(), 1) << f;
        const simpc::CardRegisters& card = m.pc->card();
        EXPECT_EQ(card.sr[0x01] & 0x20, 0x20) << f << ": the screen stays off";
        EXPECT_EQ(card.dac_mask, 0xFF) << f << ": the DAC mask is restored";
        // The timing registers were written in every case.
        EXPECT_EQ(m.pc->crtc_timing().h_total_px(), 800) << f;
        EXPECT_EQ(m.pc->crtc_timing().v_total, 525) << f;
        // The pixel clock only when the stop came at the DAC.
        const bool pixel_clock = fault == Fault::kUnknownDac;
        EXPECT_EQ(card.latched_clocks.has_value(), pixel_clock) << f;
        if (pixel_clock) {
            EXPECT_EQ(card.sr[0x13], 0x7D);
        }
        EXPECT_EQ(card.sr[0x11], sr11_before) << f << ": no memory clock";
        // The line pitch comes after the timing stage.
        EXPECT_EQ(m.pc->mmio().count(0xA4E4) != 0,
                  fault == Fault::kUnknownPll || fault == Fault::kUnknownDac)
            << f;
        EXPECT_TRUE(m.pc->clock_words().empty()) << f;
        EXPECT_TRUE(m.pc->bus_messages().empty()) << f;
    }
}

TEST(ProgramModeOnTheExampleMachine, MissingMemoryClockIsNoError) {
    ExampleMachine m;
    m.EditCardFile("default=0x6B", "other=0x6B");
    m.Load(800, 600, 16);
    const std::uint8_t sr11_before = m.pc->card().sr[0x11];
    EXPECT_EQ(m.Program(), 0);
    EXPECT_TRUE(m.ScreenOn());
    EXPECT_EQ(m.pc->card().sr[0x11], sr11_before);
}

TEST(ProgramModeOnTheExampleMachine, VirtualDurationIsItsDelaysAndRetraceWaits) {
    constexpr double kTickMs = 1360 / 1193.182;
    struct Case {
        std::uint16_t bpp;
        int delay_ticks;    // 50 blank, 200 streams on, 1 per streams register, 250 per clock,
        int retrace_waits;  // 1 per CRTC extension register, 2 streams, 1 per memory line
    };
    // Streams on (24 bits): 50 + 200 + 17 + 3 + 250 + 250 ticks, and two retrace waits of the
    // streams switch besides the script's memory-mapped line. Streams off: no switch at all.
    const Case cases[] = {{24, 50 + 200 + 17 + 3 + 250 + 250, 3}, {8, 50 + 3 + 250 + 250, 1}};
    for (const Case& c : cases) {
        ExampleMachine m;
        m.Load(640, 480, c.bpp);
        double duration_ms = 0;
        ASSERT_EQ(m.Program(&duration_ms), 0);
        const double fixed_ms = c.delay_ticks * kTickMs;
        const double frame_ms = 1000.0 / 59.0;  // no frame of either mode is longer
        EXPECT_GE(duration_ms, fixed_ms * 0.99) << c.bpp;
        EXPECT_LE(duration_ms, fixed_ms + c.retrace_waits * frame_ms + 5.0) << c.bpp;
        std::printf("ProgramMode 640,480,%u: %.1f ms virtual (%.1f ms of fixed delays)\n", c.bpp,
                    duration_ms, fixed_ms);
    }
}

TEST(ProgramModeOnTheExampleMachine, RetraceThatNeverComesDelaysButDoesNotHang) {
    ExampleMachine m("[card]\nid=0x021A\nretrace=no\n");
    m.Load(640, 480, 24);
    double duration_ms = 0;
    EXPECT_EQ(m.Program(&duration_ms), 0);
    EXPECT_TRUE(m.ScreenOn());
    // Three waits (the streams switch and one memory-mapped script line), each giving up
    // after a million polls of a microsecond.
    EXPECT_GE(duration_ms, 3 * 1000.0);
    EXPECT_LE(duration_ms, 3 * 1000.0 + 1000.0);
}

TEST(AuxPortOnTheSimulatedCard, TvStepReachesTheClockSynthesizerAndTheBusDevice) {
    struct Case {
        std::uint16_t tv_norm;
        std::int16_t card_id;
        std::uint32_t word;
        std::uint8_t second_message;  // 0xEE: no bus device
    };
    const Case cases[] = {{1, 0x021B, 0x01A92A, 0x00},
                          {2, 0x001A, 0x05FD3F, 0x02},
                          {1, 0x021A, 0x01A92A, 0xEE},
                          {2, 0x011A, 0x05FD3F, 0x02}};
    for (const Case& c : cases) {
        ExampleMachine m;
        m.Load(640, 480, 8);
        m.profile().tv_norm = c.tv_norm;
        m.profile().card_id = c.card_id;
        ConfigureTvOutput(*m.lib, m.profile());
        const auto& words = m.pc->clock_words();
        ASSERT_EQ(words.size(), 3u) << c.card_id;
        for (std::uint32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(words[i].word, c.word | (i == 0 ? 0 : 1u << (20 + i))) << c.card_id;
            EXPECT_TRUE(words[i].well_formed) << c.card_id;
        }
        const auto& messages = m.pc->bus_messages();
        if (c.second_message == 0xEE) {
            EXPECT_TRUE(messages.empty()) << c.card_id;
            EXPECT_EQ(m.pc->card().cr[0x5C], 0x00) << c.card_id;
            continue;
        }
        ASSERT_EQ(messages.size(), 2u) << c.card_id;
        for (const auto& message : messages) EXPECT_EQ(message.address, 0x40);
        EXPECT_EQ(messages[0].data, std::vector<std::uint8_t>{0xFF});
        EXPECT_EQ(messages[1].data, std::vector<std::uint8_t>{c.second_message});
        EXPECT_LT(words.back().seq, messages[1].seq) << "the clock words come first";
        EXPECT_EQ(m.pc->card().cr[0x5C], 0x03) << c.card_id;
    }
}

}  // namespace
}  // namespace vidsyn_test
