// Drawing the dialog and the message boxes with ANSI sequences, and reading their keys.
#include "installer/terminal_ui.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace installer {
namespace {

// Shows the dialog and message boxes on a terminal, or as plain lines, and turns key presses into
// button ids. WaitForButton keeps a copy of the dialog and its focus, then alternates between
// drawing and ReadKey until a key decides. ShowMessage draws its box over that kept dialog.
// OpenScreen switches to raw mode and the alternate screen; CloseDialog undoes both and forgets
// the dialog. Redraw clears the screen and rebuilds it from the kept state and the terminal's
// current size.
constexpr const char kEnterAlternateScreen[] = "\x1b[?1049h\x1b[?25l";
constexpr const char kLeaveAlternateScreen[] = "\x1b[?25h\x1b[?1049l";
constexpr const char kClearScreen[] = "\x1b[H\x1b[2J";
constexpr const char kReverse[] = "\x1b[7m";
constexpr const char kNormal[] = "\x1b[0m";

struct TerminalSize {
    int columns = 80;
    int rows = 24;
};

TerminalSize SizeOf(std::FILE* output) {
    TerminalSize size;
    winsize window{};
    // A terminal can report 0 x 0 when its size is unknown; the 80 x 24 default then stands, as it
    // does when the call fails.
    if (::ioctl(::fileno(output), TIOCGWINSZ, &window) == 0 && window.ws_col > 0 &&
        window.ws_row > 0) {
        size.columns = window.ws_col;
        size.rows = window.ws_row;
    }
    return size;
}

// Keeps a box of extent cells starting at wanted inside a screen of limit cells.
int Fit(int wanted, int extent, int limit) {
    // With wanted 70, extent 30 and limit 80 the box starts at 50. An extent above the limit makes
    // the difference negative, and the outer max pins the start to 0.
    return std::max(0, std::min(wanted, limit - extent));
}

bool IsButton(const DialogItem& item) {
    return item.control_class == ControlClass::kButton;
}

}  // namespace

// Output counts as a terminal only if the input is one too. The last initializer reads
// input_is_terminal_, so that member must stay declared before output_is_terminal_.
TerminalUi::TerminalUi(int input_fd, std::FILE* output)
    : input_fd_(input_fd),
      output_(output),
      input_is_terminal_(::isatty(input_fd) != 0),
      output_is_terminal_(::isatty(::fileno(output)) != 0 && input_is_terminal_) {}

TerminalUi::~TerminalUi() {
    CloseDialog();
}

void TerminalUi::OpenScreen() {
    if (!raw_) raw_ = std::make_unique<RawTerminal>(input_fd_);
    if (output_is_terminal_ && !screen_open_) {
        std::fputs(kEnterAlternateScreen, output_);
        screen_open_ = true;
        RawTerminal::SetSignalCleanup(::fileno(output_), kLeaveAlternateScreen);
    }
}

int TerminalUi::WaitForButton(const DialogScreen& screen) {
    // CloseDialog resets dialog_, so a dialog reopened from the same template starts with the
    // default focus again, while repeated calls for an open dialog keep the focus the user moved.
    bool first_time = dialog_.dialog != screen.dialog;
    dialog_ = screen;
    if (first_time) {
        focus_index_ = -1;
        for (int i = 0; i < screen.dialog->item_count; ++i) {
            const DialogItem& item = screen.dialog->items[i];
            if (IsButton(item) && (focus_index_ < 0 || (item.style & BS_DEFPUSHBUTTON)))
                focus_index_ = i;
        }
    }
    OpenScreen();
    for (;;) {
        if (output_is_terminal_)
            Redraw(nullptr);
        else
            PrintPlainDialog(screen);
        switch (ReadKey(input_fd_)) {
            case Key::kTab:
                MoveFocus(+1);
                break;
            case Key::kBackTab:
                MoveFocus(-1);
                break;
            case Key::kEnter:
            case Key::kSpace:
                return focus_index_ >= 0 ? screen.dialog->items[focus_index_].id : IDOK;
            case Key::kEscape:
            // The end of the input has to leave the loop, since a closed pipe would report it
            // again at once, forever.
            case Key::kEndOfInput:
                return IDCANCEL;
            case Key::kOther:
            case Key::kResize:  // drawn again for the new size
                break;
        }
    }
}

void TerminalUi::MoveFocus(int step) {
    const DialogTemplate& dialog = *dialog_.dialog;
    if (focus_index_ < 0) return;
    int index = focus_index_;
    for (int i = 0; i < dialog.item_count; ++i) {
        // Adding item_count keeps the sum from going negative: from index 0 of 5 items, step -1
        // gives 4. After one full round without another tab stop the focus stays where it was.
        index = (index + step + dialog.item_count) % dialog.item_count;
        if (IsButton(dialog.items[index]) && (dialog.items[index].style & WS_TABSTOP)) {
            focus_index_ = index;
            return;
        }
    }
}

void TerminalUi::CloseDialog() {
    if (screen_open_) {
        // Flushed before the cleanup text is withdrawn, so that a signal in between still finds
        // the sequence to write.
        std::fputs(kLeaveAlternateScreen, output_);
        std::fflush(output_);
        screen_open_ = false;
        RawTerminal::SetSignalCleanup(-1, nullptr);
    }
    raw_.reset();
    dialog_ = DialogScreen{};
    plain_dialog_printed_ = false;
}

void TerminalUi::ShowMessage(const MessageScreen& message) {
    if (!output_is_terminal_) {
        PrintMessageLine(output_, message);
    } else {
        OpenScreen();
        Redraw(&message);
    }
    if (input_is_terminal_) {
        if (!raw_) raw_ = std::make_unique<RawTerminal>(input_fd_);
        // WaitForEnter cannot serve here: it swallows kResize, on which the box has to be drawn
        // again.
        for (;;) {
            const Key key = ReadKey(input_fd_);
            if (key == Key::kResize) {
                if (output_is_terminal_) Redraw(&message);
                continue;
            }
            if (key == Key::kEnter || key == Key::kSpace || key == Key::kEscape ||
                key == Key::kEndOfInput)
                break;
        }
    }
    // A message shown without a dialog gives the screen back at once. Over an open dialog its box
    // stays visible until the next drawing.
    if (!dialog_.dialog && screen_open_) CloseDialog();
}

// Draws the dialog where it stands on the desktop, and a message box over it in the middle,
// both laid out for the terminal's size. A dialog larger than the terminal is not drawn cut:
// a notice says how large the terminal must be, and the keys still work.
void TerminalUi::Redraw(const MessageScreen* message) {
    TerminalSize size = SizeOf(output_);
    std::fputs(kClearScreen, output_);
    if (dialog_.dialog) {
        int focused_id = focus_index_ >= 0 ? dialog_.dialog->items[focus_index_].id : 0;
        // While a message is up, id 0 is passed so that no dialog button looks focused; this
        // relies on no button having id 0.
        TextBox box = LayOutDialog(dialog_, message ? 0 : focused_id);
        if (box.width() > size.columns || box.height() > size.rows) {
            DrawTooSmall(box, size.columns, size.rows);
        } else {
            // The position is scaled from a 640 x 480 area. Multiplying first matters in integers:
            // left 160 on 80 columns gives 12800 / 640 = 20, while 80 / 640 would be 0.
            int left = dialog_.rect.left * size.columns / 640;
            int top = dialog_.rect.top * size.rows / 480;
            DrawBox(box, Fit(top, box.height(), size.rows), Fit(left, box.width(), size.columns));
        }
    }
    if (message) {
        TextBox box = LayOutMessage(*message, size.columns);
        DrawBox(box, Fit((size.rows - box.height()) / 2, box.height(), size.rows),
                Fit((size.columns - box.width()) / 2, box.width(), size.columns));
    }
    std::fflush(output_);
}

void TerminalUi::DrawTooSmall(const TextBox& box, int columns, int rows) {
    const DialogItem* focused = focus_index_ >= 0 ? &dialog_.dialog->items[focus_index_] : nullptr;
    const std::string text = "The terminal is too small for the dialog \"" + dialog_.title +
                             "\": it needs " + std::to_string(box.width()) + " x " +
                             std::to_string(box.height()) + ", this one is " +
                             std::to_string(columns) + " x " + std::to_string(rows) +
                             ". Enlarge it to see the dialog. Enter presses \"" +
                             (focused ? std::string(focused->text) : std::string("OK")) +
                             "\", Tab moves to the next button, Esc cancels.";
    const std::vector<std::string> lines = WrapText(text, std::max(1, columns));
    for (int row = 0; row < static_cast<int>(lines.size()) && row < rows; ++row)
        std::fprintf(output_, "\x1b[%d;1H%s", row + 1, lines[row].c_str());
}

void TerminalUi::DrawBox(const TextBox& box, int top, int left) {
    for (int row = 0; row < box.height(); ++row) {
        std::string line = box.rows[row];
        std::string out;
        int column = 0;
        for (const Highlight& h : box.highlights) {
            // Highlights of one row must be listed from left to right, because one that starts
            // before the part already written is skipped.
            if (h.row != row || h.column < column) continue;
            out += line.substr(column, h.column - column) + kReverse +
                   line.substr(h.column, h.length) + kNormal;
            column = h.column + h.length;
        }
        // A highlight may reach past the row's end, and substr throws for a start beyond the size;
        // the clamp then appends nothing.
        out += line.substr(std::min(static_cast<int>(line.size()), column));
        std::fprintf(output_, "\x1b[%d;%dH%s", top + row + 1, left + 1, out.c_str());
    }
}

void TerminalUi::PrintPlainDialog(const DialogScreen& screen) {
    // WaitForButton comes here before each key it reads; the flag holds back further copies until
    // CloseDialog clears it.
    if (plain_dialog_printed_) return;
    plain_dialog_printed_ = true;
    TextBox box = LayOutDialog(screen, 0);
    for (const std::string& row : box.rows) std::fprintf(output_, "%s\n", row.c_str());
    std::fflush(output_);
}

}  // namespace installer
