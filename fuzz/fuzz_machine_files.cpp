// Fuzzes the loading of a machine folder's machine.ini and registry.reg: arbitrary text never
// crashes the loaders, every error they give is short and printable, and a registry that
// loaded without errors, written back, loads again without errors to the same registry.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "fuzz/fuzz_machine.h"
#include "simpc/load_error.h"
#include "simpc/machine_config.h"
#include "simpc/registry.h"

namespace {

void CheckErrors(const simpc::LoadErrors& errors) {
    REQUIRE(errors.size() <= simpc::kMaxErrorsPerFile + 1);
    for (const simpc::LoadError& error : errors) {
        for (const char c : error.Text()) REQUIRE(c >= 0x20 && c < 0x7F);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t length) {
    FuzzedDataProvider data(bytes, length);
    const std::string machine_ini = data.ConsumeRandomLengthString(16384);
    const std::string registry_text = data.ConsumeRemainingBytesAsString();

    simpc::LoadErrors errors;
    simpc::ParseMachineConfig(machine_ini, "machine.ini", errors);
    CheckErrors(errors);

    errors.clear();
    const simpc::Registry registry = simpc::Registry::Parse(registry_text, "registry.reg", errors);
    CheckErrors(errors);
    if (!errors.empty()) return 0;
    const std::string written = registry.Dump();
    simpc::LoadErrors again;
    const simpc::Registry reloaded = simpc::Registry::Parse(written, "registry.reg", again);
    REQUIRE(again.empty());
    REQUIRE(reloaded.Dump() == written);
    for (const std::string& path : registry.KeyPaths()) {
        const auto values = registry.Values(path);
        const auto values_again = reloaded.Values(path);
        REQUIRE(values.size() == values_again.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            REQUIRE(values[i].name == values_again[i].name);
            REQUIRE(values[i].data == values_again[i].data);
        }
    }
    return 0;
}
