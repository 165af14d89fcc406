// A display driver and a control applet in C++, built outside the source tree against the
// installed library through find_package(vidsyn): the simulated PC of the installed example
// machine is the platform, the library is started on it, the applet registers a window for
// change messages, the driver enables, finds and sets modes, and the applet reads the version
// and the status text. Exit status 0 when every answer is the expected one.
#include <simpc/simulated_pc.h>
#include <vidsyn/library_host.h>
#include <vidsyn/vidsyn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int failures = 0;

void Expect(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "c++ consumer: wrong answer: %s\n", what);
    ++failures;
}

void* DataNumber(std::uint32_t value) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(value));
}

}  // namespace

int main() {
    simpc::LoadErrors errors;
    auto pc = simpc::SimulatedPc::Load(EXAMPLE_MACHINE, errors);
    if (!pc) {
        for (const auto& error : errors) std::fprintf(stderr, "%s\n", error.Text().c_str());
        return 1;
    }
    Expect(vidsyn::StartLibrary(pc.get()) == 1, "StartLibrary -> 1");

    // Window 5 asks for message 0x400 with word 7 after every mode set.
    Expect(VSC(5, VSC_SET_NOTIFY, 1u | (7u << 16), DataNumber(0x400)) == 0, "SetNotify -> 0");

    DriverResources resources{};
    resources.mmio_selector = pc->mmio_selector();
    Expect(VIDSYN(VIDSYN_SET_RESOURCES, 0, &resources) == 0, "SetResources -> 0");
    DriverInfo info{};
    info.count = 13;
    Expect(VIDSYN(VIDSYN_ENABLE, 0, &info) == 0x1000, "Enable -> 0x1000");
    Expect(info.card_id == 0x021A, "card 0x021A");

    ModeRequest wish{1000, 700, 16, 0, 0, 0};
    Expect(VIDSYN(VIDSYN_FIND_MODE, 0, &wish) == 1 && wish.width == 800 && wish.height == 600,
           "FindMode 1000x700x16 -> 1 with 800x600");
    Expect(pc->posted_messages().empty(), "FindMode posts nothing");

    ModeRequest mode{640, 480, 8, 0, 0, 0};
    Expect(VIDSYN(VIDSYN_SET_MODE, 0, &mode) == 0 && mode.line_bytes == 640,
           "SetMode 640x480x8 -> 0 with 640 bytes a line");
    const simpc::CrtcTiming timing = pc->crtc_timing();
    Expect(timing.h_display_px() == 640 && timing.v_display == 480,
           "the card's registers show 640 x 480");
    Expect(pc->posted_messages().size() == 1 && pc->posted_messages()[0].window == 5 &&
               pc->posted_messages()[0].message == 0x400 &&
               pc->posted_messages()[0].word_param == 7,
           "the mode set posts message 0x400 with word 7 to window 5");

    VersionInfo version{};
    Expect(VSC(0, VSC_GET_LIBRARY_VERSION, 0, &version) == 0 && version.major == 0 &&
               version.minor == 0 && version.build == 29,
           "GetLibraryVersion -> 0: version 0.0 build 29");
    char status[VSC_STATUS_TEXT_SIZE] = {};
    Expect(VSC(0, VSC_GET_STATUS_TEXT, 0, status) > 0 &&
               std::string(status).find("640,480,8") != std::string::npos,
           "the status text names the mode set");

    vidsyn::StartLibrary(nullptr);
    if (failures == 0) std::printf("c++ consumer: all answers as expected\n");
    return failures == 0 ? 0 : 1;
}
