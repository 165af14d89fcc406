// The display driver's side: a console program that never loads user32 itself, loads the
// installed VSYNCTL.DLL by name and runs a raw-call script through its entries by ordinal.
//   driver_harness SCRIPT
// Window numbers go to the library as they stand; this program has no windows.
#include <cstdio>
#include <string>

#include "win32/harness/script_runner.h"

namespace {

class NoWindows : public harness::ScriptWindows {
  public:
    std::uint16_t Handle(std::uint32_t script_window) override {
        return static_cast<std::uint16_t>(script_window);
    }
    void TakeReceived(std::string&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: driver_harness SCRIPT\n");
        return 2;
    }
    std::FILE* script = std::fopen(argv[1], "r");
    if (!script) {
        std::fprintf(stderr, "driver_harness: cannot read %s\n", argv[1]);
        return 2;
    }
    harness::VidsynEntry vidsyn = nullptr;
    harness::VscEntry vsc = nullptr;
    std::string error;
    if (!harness::LoadEntries(vidsyn, vsc, error)) {
        std::fprintf(stderr, "driver_harness: %s\n", error.c_str());
        return 1;
    }
    NoWindows windows;
    const int status = harness::RunScript(script, vidsyn, vsc, windows, stdout);
    std::fclose(script);
    return status;
}
