// The exported VSC entry of the control applet, on the global library state that the VIDSYN
// entry shares.
#include "vidsyn/adjust/vsc_entry.h"
#include "vidsyn/service/library.h"
#include "vidsyn/vidsyn.h"

extern "C" int32_t VIDSYN_WINAPI VSC(uint16_t window, uint16_t function, uint32_t parameter,
                                     void* data) {
    return vidsyn::adjust::CallVsc(vidsyn::service::GlobalLibrary(), window, function, parameter,
                                   data);
}
