// The notification table: at most ten (window, message, word parameter) entries in
// registration order, and the posting that follows every successful mode set.
#include "vidsyn/service/notifications.h"

#include "vidsyn/records/library_state.h"
#include "vidsyn/records/system_calls.h"

namespace vidsyn::service {

namespace {

constexpr std::uint32_t kRegisterBit = 0x0001;

std::int32_t AddEntry(LibraryState& lib, std::uint16_t window, std::uint16_t message,
                      std::uint16_t word_param) {
    if (lib.notify_count >= kMaxNotifications) return kNotifyRefused;
    lib.notify[lib.notify_count] = NotifyEntry{window, message, word_param};
    ++lib.notify_count;
    return 0;
}

// An entry matches when it belongs to the window and either the whole data value is 0 (any
// message) or the data names its message with a high word of 0.
bool Matches(const NotifyEntry& entry, std::uint16_t window, std::uint32_t data) {
    if (entry.window != window) return false;
    if (data == 0) return true;
    return (data >> 16) == 0 && entry.message == (data & 0xFFFF);
}

std::int32_t RemoveEntry(LibraryState& lib, std::uint16_t window, std::uint32_t data) {
    int count = lib.notify_count <= kMaxNotifications ? lib.notify_count : kMaxNotifications;
    for (int i = 0; i < count; ++i) {
        if (!Matches(lib.notify[i], window, data)) continue;
        for (int j = i + 1; j < count; ++j) lib.notify[j - 1] = lib.notify[j];
        lib.notify[count - 1] = NotifyEntry{};
        lib.notify_count = static_cast<std::uint16_t>(count - 1);
        return 0;
    }
    return kNotifyRefused;
}

}  // namespace

std::int32_t SetNotify(LibraryState& lib, std::uint16_t window, std::uint32_t parameter,
                       std::uint32_t data) {
    if (window == 0) return kNotifyRefused;
    if (parameter & kRegisterBit) {
        return AddEntry(lib, window, static_cast<std::uint16_t>(data & 0xFFFF),
                        static_cast<std::uint16_t>(parameter >> 16));
    }
    return RemoveEntry(lib, window, data);
}

std::uint16_t NotifyWindows(LibraryState& lib) {
    if (lib.post_message == 0) {
        HMODULE user = sys::GetModuleHandle(lib, "USER");
        if (user != 0) lib.post_message = sys::GetProcAddress(lib, user, "PostMessage");
        if (lib.post_message == 0) return 0;
    }
    int count = lib.notify_count <= kMaxNotifications ? lib.notify_count : kMaxNotifications;
    for (int i = 0; i < count; ++i) {
        const NotifyEntry& entry = lib.notify[i];
        if (entry.window == 0) continue;
        sys::CallPostMessage(lib, lib.post_message, entry.window, entry.message, entry.word_param,
                             0);
    }
    return lib.notify_count;
}

}  // namespace vidsyn::service
