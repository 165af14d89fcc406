// Fuzzes start-up and mode sets with arbitrary card-file text: the library starts on the
// example machine with the input as its card file, is enabled, and sets and finds modes
// (those of its table and some of the input's choosing). Any crash, out-of-bounds access
// or file left open stops the run.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "fuzz/fuzz_machine.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/service/library.h"
#include "vidsyn/vidsyn.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t length) {
    FuzzedDataProvider data(bytes, length);
    vidsyn_fuzz::FuzzMachine machine;
    const std::string card = data.ConsumeRandomLengthString(32768);
    machine.disk.SetFile(std::string(vidsyn_fuzz::kTimingFolder) + "card021A.ini", card);
    if (data.ConsumeBool())
        machine.disk.SetFile(std::string(vidsyn_fuzz::kTimingFolder) + "TIMING.INI",
                             data.ConsumeRandomLengthString(16384));
    vidsyn::service::LoadGlobalLibrary(machine.platform());
    REQUIRE(machine.disk.OpenHandles() == 0);
    std::uint16_t enable[16] = {16};
    VIDSYN(VIDSYN_ENABLE, 0, enable);
    const auto& profile = vidsyn::ActiveProfile(vidsyn::service::GlobalLibrary());
    for (int row = 0; row < profile.mode_count && row < 8; ++row) {
        ModeRequest request = {
            profile.modes[row].width, profile.modes[row].height, profile.modes[row].bpp, 0, 0, 0};
        VIDSYN(VIDSYN_SET_MODE, 0, &request);
        REQUIRE(machine.disk.OpenHandles() == 0);
    }
    while (data.remaining_bytes() >= 6) {
        ModeRequest request = {data.ConsumeIntegral<std::uint16_t>(),
                               data.ConsumeIntegral<std::uint16_t>(),
                               data.ConsumeIntegral<std::uint16_t>(),
                               0,
                               0,
                               0};
        VIDSYN(data.ConsumeBool() ? VIDSYN_SET_MODE : VIDSYN_FIND_MODE, 0, &request);
        REQUIRE(machine.disk.OpenHandles() == 0);
    }
    vidsyn::service::LoadGlobalLibrary(nullptr);
    return 0;
}
