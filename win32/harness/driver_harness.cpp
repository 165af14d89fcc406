// The display driver's side: a console program that never loads user32 itself, loads the
// installed VSYNCTL.DLL by name and runs a raw-call script through its entries by ordinal.
//   driver_harness SCRIPT
// Window numbers go to the library as they stand; this program has no windows.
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
    NoWindows windows;
    return harness::HarnessMain("driver_harness", argc, argv, windows);
}
