// The dialog and the message boxes on a terminal.
//
// Tab and Shift+Tab move the focus between the buttons; Enter or Space presses the focused
// button, which is the default button as in a Windows dialog, where the default moves with
// the focus between push buttons; Esc is Cancel. A message box closes on Enter. The boxes are
// drawn on the terminal's alternate screen while the dialog is open, placed where the dialog
// stands on the desktop as far as the terminal's size allows, and drawn again when the size
// changes. A terminal too small for the dialog shows a notice of the size it needs instead;
// a message box wraps its text to the terminal's width.
//
// When the input or the output is not a terminal, the dialog is printed as plain lines and
// each message box as one line; keys are still read from the input (Tab, CR or LF, Esc), its
// end counting as Cancel. A message box waits for Enter only when the input is a terminal.
#pragma once

#include <cstdio>
#include <memory>

#include "installer/installer_ui.h"
#include "installer/terminal_keys.h"
#include "installer/text_layout.h"

namespace installer {

class TerminalUi : public InstallerUi {
  public:
    TerminalUi(int input_fd, std::FILE* output);
    ~TerminalUi() override;

    int WaitForButton(const DialogScreen& screen) override;
    void CloseDialog() override;
    void ShowMessage(const MessageScreen& message) override;

  private:
    void OpenScreen();
    void Redraw(const MessageScreen* message);
    void DrawBox(const TextBox& box, int top, int left);
    void DrawTooSmall(const TextBox& box, int columns, int rows);
    void PrintPlainDialog(const DialogScreen& screen);
    void MoveFocus(int step);

    int input_fd_;
    std::FILE* output_;
    bool input_is_terminal_;
    bool output_is_terminal_;
    std::unique_ptr<RawTerminal> raw_;
    bool screen_open_ = false;
    bool plain_dialog_printed_ = false;
    DialogScreen dialog_;
    int focus_index_ = -1;  // index in the template's items of the focused button
};

}  // namespace installer
