// Fuzzes the two exported entries: random sequences of VIDSYN and VSC calls with random
// codes, arguments and records, on the example machine with its drives in memory, with
// chosen file calls failing. Any crash, out-of-bounds access or file left open stops the run.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_machine.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/service/library.h"
#include "vidsyn/vidsyn.h"

namespace {

// The codes the driver and the applet use, and a few beside them.
constexpr std::uint16_t kDriverCodes[] = {0, 1,  2,  3,  4,      5,      6,      7,      8,
                                          9, 10, 11, 12, 0x1000, 0x1001, 0x1002, 0x1003, 0xFFFF};
constexpr std::size_t kRecordRoom = 4096;  // more than any record holds

void OneCall(FuzzedDataProvider& data, vidsyn_fuzz::FuzzMachine& machine) {
    std::vector<std::uint8_t> record(kRecordRoom, 0);
    const std::vector<std::uint8_t> given =
        data.ConsumeBytes<std::uint8_t>(data.ConsumeIntegralInRange<std::size_t>(0, 64));
    if (!given.empty()) std::memcpy(record.data(), given.data(), given.size());
    void* pointer = data.ConsumeIntegralInRange(0, 15) == 0 ? nullptr : record.data();
    if (data.ConsumeIntegralInRange(0, 5) == 0) {
        const auto kind = static_cast<vidsyn_test::FaultKind>(data.ConsumeIntegralInRange(0, 8));
        machine.faults->Arm(
            kind, data.ConsumeIntegralInRange(1, 20), data.ConsumeBool(),
            data.ConsumeBool() ? vidsyn_test::FaultForm::kShort : vidsyn_test::FaultForm::kError);
    }
    if (data.ConsumeBool()) {
        const std::uint16_t code = data.ConsumeBool() ? data.PickValueInArray(kDriverCodes)
                                                      : data.ConsumeIntegral<std::uint16_t>();
        // A zoom record starts with a pointer to the caller's mode record.
        std::vector<std::uint8_t> mode(64, 0);
        if (code == 0x1000 && pointer) {
            void* target = data.ConsumeBool() ? mode.data() : nullptr;
            std::memcpy(record.data(), &target, sizeof target);
        }
        VIDSYN(code, data.ConsumeIntegral<std::uint16_t>(), pointer);
    } else {
        const auto function = data.ConsumeIntegralInRange<std::uint16_t>(0, 27);
        const std::uint32_t parameter = data.ConsumeIntegral<std::uint32_t>();
        const std::uint16_t window = data.ConsumeIntegral<std::uint16_t>();
        // SetNotify takes its data as a number.
        if (function == 9)
            pointer = reinterpret_cast<void*>(
                static_cast<std::uintptr_t>(data.ConsumeIntegral<std::uint32_t>()));
        VSC(window, function, parameter, pointer);
    }
    machine.faults->Disarm();
    REQUIRE(machine.disk.OpenHandles() == 0);
    const auto& files = vidsyn::service::GlobalLibrary().profile.files;
    REQUIRE(!files.initialised || (files.slot[0].free && files.slot[1].free));
}

}  // namespace

// One machine for the whole run, and the library state as start-up left it: each input starts
// from a copy of that state and the example's files, so that an input costs its calls only.
// The simulated card keeps what earlier inputs programmed; the library's state does not.
struct Started {
    vidsyn_fuzz::FuzzMachine machine;
    std::unique_ptr<vidsyn::LibraryState> state = std::make_unique<vidsyn::LibraryState>();

    Started() {
        vidsyn::service::LoadGlobalLibrary(machine.platform());
        REQUIRE(machine.disk.OpenCount(std::string(vidsyn_fuzz::kTimingFolder) + "card021A.ini") >
                0);
        *state = vidsyn::service::GlobalLibrary();
    }
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t length) {
    static Started started;
    FuzzedDataProvider data(bytes, length);
    vidsyn_fuzz::FuzzMachine& machine = started.machine;
    machine.ResetFiles();
    vidsyn::service::GlobalLibrary() = *started.state;
    for (int call = 0; call < 64 && data.remaining_bytes() > 0; ++call) OneCall(data, machine);
    return 0;
}
