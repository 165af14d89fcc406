// A small machine for the control applet's entry: a card file, a MONITOR.INI whose
// "UNKNOWN monitor" section (the name start-up gives a machine without monitor data) lists
// the modes below, and the timing of two of them. The global library is started on it, as
// the system does when it loads the library, and VSC and VIDSYN reach it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "simpc/simulated_pc.h"
#include "tests/support/machine_folder.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/service/library.h"
#include "vidsyn/vidsyn.h"

namespace vidsyn_test {

inline constexpr const char* kCardFile =
    "[VERSION]\r\nver=1.0\r\n[CARD]\r\ncard_id=0x021A\r\nram=4\r\ndac=988\r\npll=988\r\nprocessor="
    "988\r\n"
    "[RESOLUTIONS]\r\n640,480,8=1\r\n800,600,8=1\r\n320,200,8=1\r\n640,480,16=1\r\n"
    "1024,768,32=1\r\n";

inline constexpr const char* kMonitorFile =
    "[VERSION]\r\nver=1.0\r\n[UNKNOWN "
    "monitor]\r\nmaxKHz=64\r\nminKHz=31\r\nX_SIZE=320\r\nY_SIZE=240\r\n"
    "640,480,8=0,0,0,0\r\n800,600,8=0,0,0,0\r\n320,200,8=0,0,0,0\r\n640,480,16=0,0,0,0\r\n"
    "1024,768,32=0,0,0,0\r\n"
    "[Small monitor]\r\nmaxKHz=38\r\nminKHz=30\r\nX_SIZE=280\r\nY_SIZE=210\r\n";

// 640 x 480 at 59.94 Hz: 31,468 Hz horizontal. 800 x 600 at 60.317 Hz: 37,878 Hz.
inline constexpr const char* kTimingFile =
    "[VERSION]\r\nver=1.0\r\n[640,480,8]\r\nH_TOTAL=800\r\nH_DISP=640\r\nH_FP=16\r\nH_SYNC=96\r\nH_"
    "BP=48\r\n"
    "V_TOTAL=525\r\nV_DISP=480\r\nV_FP=10\r\nV_SYNC=2\r\nV_BP=33\r\nH_SYNC_POL=1\r\n"
    "V_SYNC_POL=1\r\nHz=59.940\r\nMHz=25.175\r\n"
    "[800,600,8]\r\nH_TOTAL=1056\r\nH_DISP=800\r\nH_FP=40\r\nH_SYNC=128\r\nH_BP=88\r\n"
    "V_TOTAL=628\r\nV_DISP=600\r\nV_FP=1\r\nV_SYNC=4\r\nV_BP=23\r\nHz=60.317\r\nMHz=40.000\r\n";

class AdjustMachine : public MachineFolder {
  public:
    AdjustMachine() {
        WriteProfile("card021A.ini", kCardFile);
        WriteProfile("MONITOR.INI", kMonitorFile);
        WriteProfile("TIMING.INI", kTimingFile);
    }
    void WriteProfile(const std::string& file_name, const std::string& text) const {
        Write(std::string(kTimingFolder) + file_name, text);
    }
    std::string ReadProfile(const std::string& file_name) const {
        return Read(std::string(kTimingFolder) + file_name);
    }
};

// The global library started on an AdjustMachine (or on a folder the test prepared).
class VscTest : public ::testing::Test {
  protected:
    void Start() {
        pc_ = folder.Load();
        ASSERT_TRUE(pc_);
        vidsyn::service::LoadGlobalLibrary(pc_.get());
    }
    void SetUp() override { Start(); }
    void TearDown() override { vidsyn::service::LoadGlobalLibrary(nullptr); }

    vidsyn::LibraryState& lib() { return vidsyn::service::GlobalLibrary(); }
    vidsyn::DisplayProfile& profile() { return vidsyn::ActiveProfile(lib()); }
    simpc::SimulatedPc& pc() { return *pc_; }

    static std::int32_t Vsc(std::uint16_t function, std::uint32_t parameter, void* data,
                            std::uint16_t window = 0) {
        return VSC(window, function, parameter, data);
    }

    // Sets a mode through the driver's entry; returns SetMode's result.
    static std::int16_t SetMode(std::uint16_t width, std::uint16_t height, std::uint16_t bpp) {
        ModeRequest request = {width, height, bpp, 0, 0, 0};
        return VIDSYN(VIDSYN_SET_MODE, 0, &request);
    }

    // Makes a row of the active table the current mode, as a mode set leaves it.
    void SelectMode(std::uint16_t width, std::uint16_t height, std::uint16_t bpp) {
        vidsyn::DisplayProfile& p = profile();
        for (std::int16_t i = 0; i < p.mode_count; ++i) {
            const auto& row = p.modes[i];
            if (row.width != width || row.height != height || row.bpp != bpp) continue;
            p.cur_mode = i;
            p.cur_width = width;
            p.cur_height = height;
            p.cur_bpp = bpp;
            lib().current_mode = {width, height, bpp, width, 0, 0};
            return;
        }
        FAIL() << "no row " << width << "x" << height << "x" << bpp;
    }

    AdjustMachine folder;

  private:
    std::unique_ptr<simpc::SimulatedPc> pc_;
};

// A record filled with a sentinel byte, to see what a call wrote and what it left.
template <typename Record>
Record Sentinel() {
    Record record;
    std::memset(&record, 0xCC, sizeof record);
    return record;
}

template <typename Record>
bool Untouched(const Record& record) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    for (std::size_t i = 0; i < sizeof record; ++i)
        if (bytes[i] != 0xCC) return false;
    return true;
}

}  // namespace vidsyn_test
