// Icon kinds of message boxes, and the scripted user interface.
#include "installer/installer_ui.h"

#include <unistd.h>

#include <cstdio>

#include "installer/terminal_keys.h"

namespace installer {

// Has no default case, so a compiler that checks switches can point out an enumerator added later;
// kNone leaves the switch and shares the final return.
const char* MessageIconName(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::kStop:
            return "stop";
        case MessageIcon::kInformation:
            return "information";
        case MessageIcon::kNone:
            break;
    }
    return "none";
}

// Compares the whole masked field instead of testing single bits, because the Windows icon values
// overlap: the exclamation value contains the stop bit, yet it gives kNone here.
MessageIcon MessageIconOf(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONSTOP:
            return MessageIcon::kStop;
        case MB_ICONINFORMATION:
            return MessageIcon::kInformation;
        default:
            return MessageIcon::kNone;
    }
}

void PrintMessageLine(std::FILE* out, const MessageScreen& message) {
    std::fprintf(out, "%s: [%s] %s\n", message.caption.c_str(), MessageIconName(message.icon),
                 message.text.c_str());
    std::fflush(out);
}

// A script answers once; should the dialog stay open, it is cancelled.
int ScriptedUi::WaitForButton(const DialogScreen& /*screen*/) {
    // With IDOK as the scripted button, the first call returns IDOK and later ones IDCANCEL, so a
    // dialog that stays open is not answered the same way forever.
    int button = button_;
    button_ = IDCANCEL;
    return button;
}

void ScriptedUi::ShowMessage(const MessageScreen& message) {
    PrintMessageLine(stdout, message);
    if (::isatty(STDIN_FILENO)) {
        std::fputs("Press Enter.\n", stdout);
        // The prompt has no effect until it is visible, so it is flushed before the wait blocks.
        std::fflush(stdout);
        WaitForEnter(STDIN_FILENO);
    }
}

}  // namespace installer
