// Key decoding and raw mode for the terminal dialog.
#include "installer/terminal_keys.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <initializer_list>

namespace installer {
namespace {

constexpr int kEscapeSequenceWaitMs = 50;  // bytes of one sequence arrive together

constexpr int kResized = -2;

// Set by the SIGWINCH handler; taken by ReadByte.
volatile sig_atomic_t g_resized = 0;

void NoteResize(int) {
    g_resized = 1;
}

// Reads one byte; -1 at the end of the input or on an error, kResized when the terminal's
// size changed before or during the wait.
int ReadByte(int fd) {
    unsigned char byte = 0;
    for (;;) {
        if (g_resized) {
            g_resized = 0;
            return kResized;
        }
        ssize_t n = ::read(fd, &byte, 1);
        if (n == 1) return byte;
        if (n < 0 && errno == EINTR) continue;
        return -1;
    }
}

bool ByteFollows(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, kEscapeSequenceWaitMs) > 0 && (entry.revents & POLLIN) != 0;
}

// After Esc: a CSI ("Esc [ ... final") or SS3 ("Esc O x") sequence, or a lone Esc.
Key ReadAfterEscape(int fd) {
    if (!ByteFollows(fd)) return Key::kEscape;
    int introducer = ReadByte(fd);
    if (introducer == kResized) return Key::kResize;
    if (introducer == 'O') {
        ReadByte(fd);
        return Key::kOther;
    }
    if (introducer != '[') return Key::kOther;
    for (int i = 0; i < 16; ++i) {  // a sequence this long is not a key we know
        int byte = ReadByte(fd);
        if (byte == kResized) return Key::kResize;
        if (byte < 0) return Key::kEndOfInput;
        if (byte >= 0x40 && byte <= 0x7E) return byte == 'Z' ? Key::kBackTab : Key::kOther;
    }
    return Key::kOther;
}

// The settings to restore, for the signal handler.
termios g_saved_settings;
int g_raw_fd = -1;
volatile sig_atomic_t g_cleanup_fd = -1;
const char* volatile g_cleanup_text = nullptr;

void RestoreAndReraise(int signal_number) {
    if (g_raw_fd >= 0) ::tcsetattr(g_raw_fd, TCSANOW, &g_saved_settings);
    const char* text = g_cleanup_text;
    if (g_cleanup_fd >= 0 && text != nullptr) {
        std::size_t length = 0;
        while (text[length] != '\0') ++length;
        ssize_t ignored = ::write(g_cleanup_fd, text, length);
        (void)ignored;
    }
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

}  // namespace

Key ReadKey(int fd) {
    int byte = ReadByte(fd);
    switch (byte) {
        case -1:
            return Key::kEndOfInput;
        case kResized:
            return Key::kResize;
        case '\t':
            return Key::kTab;
        case '\r':
        case '\n':
            return Key::kEnter;
        case ' ':
            return Key::kSpace;
        case 0x03:
            return Key::kEscape;  // Ctrl+C
        case 0x1B:
            return ReadAfterEscape(fd);
        default:
            return Key::kOther;
    }
}

void WaitForEnter(int fd) {
    for (;;) {
        Key key = ReadKey(fd);
        if (key == Key::kEnter || key == Key::kSpace || key == Key::kEscape ||
            key == Key::kEndOfInput)
            return;
    }
}

RawTerminal::RawTerminal(int fd) : fd_(fd) {
    termios settings;
    if (g_raw_fd >= 0 || !::isatty(fd) || ::tcgetattr(fd, &settings) != 0) return;
    g_saved_settings = settings;
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &settings) != 0) return;
    g_raw_fd = fd;
    active_ = true;
    for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) ::signal(signal_number, RestoreAndReraise);
    // Without SA_RESTART, so that a size change interrupts the read of a key.
    struct sigaction resize = {};
    resize.sa_handler = NoteResize;
    sigemptyset(&resize.sa_mask);
    ::sigaction(SIGWINCH, &resize, nullptr);
}

void RawTerminal::SetSignalCleanup(int output_fd, const char* text) {
    g_cleanup_text = text;
    g_cleanup_fd = text != nullptr ? output_fd : -1;
}

RawTerminal::~RawTerminal() {
    if (!active_) return;
    for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGWINCH}) ::signal(signal_number, SIG_DFL);
    g_resized = 0;
    ::tcsetattr(fd_, TCSANOW, &g_saved_settings);
    g_raw_fd = -1;
}

}  // namespace installer
