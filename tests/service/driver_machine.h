// A small machine for the driver-service tests: a Windows 95 PC with a card whose card file,
// MONITOR.INI and TIMING.INI are made from a list of modes, and the global library started
// on it the way the display driver finds it (start-up done, resources handed over). Tests
// call the services through the exported VIDSYN entry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "simpc/simulated_pc.h"
#include "tests/support/machine_folder.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/vidsyn.h"

namespace vidsyn_test {

struct DriverMachineSetup {
    // Modes as mode names ("1024,768,16"), in table order. Every mode gets a timing and a
    // mode section in the card file; monitor modes go to the "UNKNOWN monitor" section (the
    // name a machine without monitor information detects), TV modes to "PAL TV".
    std::vector<std::string> monitor_modes = {"640,480,8", "800,600,8", "1024,768,8"};
    std::vector<std::string> tv_modes = {"640,480,8"};
    std::uint32_t ram_mib = 4;
    std::uint16_t processor = 988;
    std::string machine_ini_extra;  // further machine.ini sections
    std::string monitor_ini_extra;  // further MONITOR.INI sections
    std::string registry;           // registry.reg, when not empty
};

class DriverMachine {
  public:
    explicit DriverMachine(DriverMachineSetup setup = {});
    ~DriverMachine();
    DriverMachine(const DriverMachine&) = delete;
    DriverMachine& operator=(const DriverMachine&) = delete;

    // Loads the PC, starts the global library on it and hands the driver's resources over
    // (SetResources with the card's selector).
    void Start();
    // Start, then Enable with a null record.
    void StartEnabled();

    simpc::SimulatedPc& pc() { return *pc_; }
    vidsyn::LibraryState& lib();
    ProfileMachine& folder() { return folder_; }

  private:
    DriverMachineSetup setup_;
    ProfileMachine folder_;
    std::unique_ptr<simpc::SimulatedPc> pc_;
};

// The values written to one sequencer or CRT controller register in the trace since the
// last Take, as byte pairs or as index-and-value words.
std::vector<std::uint8_t> SequencerWrites(const simpc::SimulatedPc& pc, std::uint8_t index);
std::vector<std::uint8_t> CrtcWrites(const simpc::SimulatedPc& pc, std::uint8_t index);
// Whether the trace since the last Take holds any port or memory-mapped access.
bool TouchedHardware(const simpc::SimulatedPc& pc);
// The memory-mapped register at offset, 0 when it was never written.
std::uint32_t Mmio(const simpc::SimulatedPc& pc, std::uint16_t offset);

// A request for width x height x bpp.
ModeRequest Wish(std::uint16_t width, std::uint16_t height, std::uint16_t bpp,
                 std::uint16_t virtual_width = 0);

// The card file, MONITOR.INI and TIMING.INI text for a list of modes.
std::string CardFileFor(const DriverMachineSetup& setup);
std::string MonitorIniFor(const DriverMachineSetup& setup);
std::string TimingIniFor(const DriverMachineSetup& setup);

}  // namespace vidsyn_test
