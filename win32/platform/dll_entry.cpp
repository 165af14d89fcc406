// The entries of VSYNCTL.DLL. The library starts at the first call of either entry, not in
// DllMain: start-up loads tavkhw.dll and reads files, which must not happen under the
// loader's lock.
//
// Each process that loads the DLL has a library state of its own (a 16-bit Windows library
// has one for the whole system): a control applet sees the mode sets of the driver that runs
// in its own process.
#include <cstdint>
#include <new>

#include "vidsyn/service/library.h"
#include "vidsyn/vidsyn.h"
#include "win32/platform/card_config.h"
#include "win32/platform/system_api.h"
#include "win32/platform/win32_platform.h"

namespace {

// The platform lives in static storage and is never destroyed: at process exit, under the
// loader's lock, there is nothing it should do.
alignas(win32::Win32Platform) unsigned char platform_storage[sizeof(win32::Win32Platform)];
bool started = false;

void StartOnce() {
    if (started) return;
    started = true;
    auto* platform = new (platform_storage) win32::Win32Platform(win32::LoadCardConfig());
    vidsyn::service::LoadGlobalLibrary(platform);
}

// The library relies on never being re-entered: 16-bit Windows ran one call at a time. The
// caller's threads share the DLL, so both entries, and the start-up with them, run under one
// lock. Nothing the library does calls back into an entry on the same thread (its messages
// are posted, not sent), so the lock need not be recursive.
class LibraryCall {
  public:
    LibraryCall() {
        win32api::EnterLibrary();
        StartOnce();
    }
    ~LibraryCall() { win32api::LeaveLibrary(); }
    LibraryCall(const LibraryCall&) = delete;
    LibraryCall& operator=(const LibraryCall&) = delete;
};

}  // namespace

extern "C" int __stdcall DllMain(void*, unsigned long, void*) {
    return 1;
}

extern "C" int16_t VIDSYN_WINAPI VsynctlVidsyn(uint16_t code, uint16_t argument, void* data) {
    LibraryCall call;
    return VIDSYN(code, argument, data);
}

extern "C" int32_t VIDSYN_WINAPI VsynctlVsc(uint16_t window, uint16_t function, uint32_t parameter,
                                            void* data) {
    LibraryCall call;
    return VSC(window, function, parameter, data);
}
