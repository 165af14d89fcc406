// The C interface of the simulated PC: one machine kept here, the library started on it.
#include "simpc/c_interface.h"

#include <cstring>
#include <memory>
#include <string>

#include "simpc/simulated_pc.h"
#include "vidsyn/library_host.h"

namespace {

// Keeps the single simulated machine and lets C callers start, stop and query it. The library
// works on a plain pointer to that machine, so starting stores the machine before handing it over,
// and stopping detaches the library before destroying it.
std::unique_ptr<simpc::SimulatedPc>& CurrentMachine() {
    static std::unique_ptr<simpc::SimulatedPc> machine;
    return machine;
}

void CopyText(const std::string& text, char* buffer, size_t size) {
    // A size of 0 must stop here, since size - 1 would wrap to a huge count. With size 4, "abcdef"
    // is copied as "abc".
    if (!buffer || size == 0) return;
    size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

}  // namespace

extern "C" int SimpcStartMachine(const char* folder, char* error, size_t error_size) {
    SimpcStopMachine();
    std::string reason;
    try {
        simpc::LoadErrors errors;
        auto machine = simpc::SimulatedPc::Load(folder ? folder : "", errors);
        if (machine) {
            CurrentMachine() = std::move(machine);
            vidsyn::StartLibrary(CurrentMachine().get(), CurrentMachine().get());
            return 0;
        }
        reason = errors.empty() ? "the machine folder cannot be loaded" : errors.front().Text();
    } catch (const std::exception& e) {
        reason = e.what();
    }
    CopyText(reason, error, error_size);
    return -1;
}

extern "C" void SimpcStopMachine(void) {
    vidsyn::StartLibrary(nullptr);
    CurrentMachine().reset();
}

extern "C" uint16_t SimpcMmioSelector(void) {
    return CurrentMachine() ? CurrentMachine()->mmio_selector() : 0;
}

extern "C" void SimpcDisplaySize(int* width, int* height) {
    // Without a machine the timing keeps its default values.
    simpc::CrtcTiming timing;
    if (CurrentMachine()) timing = CurrentMachine()->crtc_timing();
    if (width) *width = timing.h_display_px();
    if (height) *height = timing.v_display;
}
