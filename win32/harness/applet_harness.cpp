// The control applet's side: a program with real windows and a message loop, which runs a
// raw-call script through VSYNCTL.DLL (loaded by name, entries by ordinal). Each window number
// the script names becomes a window of this program, registered with the library under its
// handle's low word, the 16-bit handle the system widens again when the library posts to it.
// "trace" lets the windows receive what was posted and prints it under the script's numbers.
//   applet_harness SCRIPT
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>

#include "win32/harness/script_runner.h"

namespace {

constexpr const char kWindowClass[] = "VidsynAppletHarness";

std::string received;  // the JSON arrays of the messages received since the last trace
std::map<HWND, std::uint32_t> script_numbers;

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM word_param, LPARAM long_param) {
    auto it = script_numbers.find(window);
    if (it != script_numbers.end() && message >= WM_USER) {
        char entry[96];
        std::snprintf(entry, sizeof entry, "%s[%u,%u,%u,%u]", received.empty() ? "" : ",",
                      it->second, message, static_cast<unsigned>(word_param),
                      static_cast<unsigned>(long_param));
        received += entry;
        return 0;
    }
    return DefWindowProcA(window, message, word_param, long_param);
}

class AppletWindows : public harness::ScriptWindows {
  public:
    std::uint16_t Handle(std::uint32_t script_window) override {
        for (const auto& [window, number] : script_numbers)
            if (number == script_window) return LOWORD(reinterpret_cast<std::uintptr_t>(window));
        HWND window =
            CreateWindowA(kWindowClass, "VIDSYN applet harness", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                          100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        if (!window) return 0;
        script_numbers[window] = script_window;
        return LOWORD(reinterpret_cast<std::uintptr_t>(window));
    }
    void TakeReceived(std::string& json) override {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        json += received;
        received.clear();
    }
};

}  // namespace

int main(int argc, char** argv) {
    WNDCLASSA window_class = {};
    window_class.lpfnWndProc = WindowProcedure;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = kWindowClass;
    if (!RegisterClassA(&window_class)) {
        std::fprintf(stderr, "applet_harness: cannot register the window class\n");
        return 1;
    }
    AppletWindows windows;
    return harness::HarnessMain("applet_harness", argc, argv, windows);
}
