// tavkhw.dll: the card maker's hardware-detection library as the simulated card answers it.
// Function 4 gives the card identifier of MACHINE.INI's [card] id, function 7 copies its
// [card] text into the caller's buffer (82 bytes with the NUL); any other function answers
// 0xFFFF.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "win32/platform/card_config.h"

extern "C" int __stdcall DllMain(void*, unsigned long, void*) {
    return 1;
}

extern "C" std::uint16_t __stdcall hw_detect(std::uint16_t function, std::uint16_t, std::uint16_t,
                                             std::uint16_t, void* buffer) {
    const simpc::MachineConfig config = win32::LoadCardConfig();
    if (function == 4) return config.card_id;
    if (function == 7 && buffer) {
        const std::string& text = config.card_text;
        const std::size_t length = std::min(text.size(), simpc::kMaxCardText);
        std::memcpy(buffer, text.data(), length);
        static_cast<char*>(buffer)[length] = '\0';
        return 0;
    }
    return 0xFFFF;
}
