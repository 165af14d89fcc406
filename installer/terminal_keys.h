// Keys from a terminal or a pipe, one press at a time, and the terminal's raw mode.
#pragma once

namespace installer {

enum class Key { kTab, kBackTab, kEnter, kSpace, kEscape, kOther, kEndOfInput, kResize };

// Reads one key press from fd. A lone Esc byte is Esc; an escape sequence (arrow keys,
// Shift+Tab as "Esc [ Z") is read whole. Ctrl+C counts as Esc, since raw mode keeps it from
// interrupting the program. While a RawTerminal lives, a change of the terminal's size
// (SIGWINCH) ends the wait with kResize, so that the caller can draw again.
Key ReadKey(int fd);

// Reads keys until Enter, Space or Esc (the keys that close a box with one OK button), or
// until the input ends.
void WaitForEnter(int fd);

// While it lives, the terminal on fd delivers each key at once, without echo and without
// signals; the previous settings come back when it ends, and also when the program is ended
// by SIGTERM, SIGHUP or SIGINT. A size change is caught and reported by ReadKey. Does nothing
// when fd is not a terminal.
class RawTerminal {
  public:
    explicit RawTerminal(int fd);
    ~RawTerminal();
    // Text written to output_fd when one of those signals ends the program (to leave the
    // alternate screen); fd -1 writes nothing.
    static void SetSignalCleanup(int output_fd, const char* text);
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

  private:
    int fd_;
    bool active_ = false;
};

}  // namespace installer
