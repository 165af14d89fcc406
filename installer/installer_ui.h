// What the machine-folder build shows to the user: the open dialog and the message boxes.
// The system layer (machine_system.h) runs the dialog's modal loop and asks a user interface
// which button is pressed; the terminal (terminal_ui.h), a scripted answer (--press) and the
// tests each provide one.
#pragma once

#include <cstdio>
#include <string>

#include "installer/installer_system.h"
#include "installer/setup_dialog.h"

namespace installer {

// An open dialog as the user sees it.
struct DialogScreen {
    const DialogTemplate* dialog = nullptr;
    std::string title;
    RECT rect;  // on the desktop, in pixels
};

enum class MessageIcon { kNone, kStop, kInformation };

struct MessageScreen {
    std::string caption;
    std::string text;
    MessageIcon icon = MessageIcon::kNone;
};

// The word a message box's icon kind is shown with: "stop", "information" or "none".
const char* MessageIconName(MessageIcon icon);
MessageIcon MessageIconOf(UINT type);

// Prints a message box as one line: "<caption>: [<icon kind>] <text>".
void PrintMessageLine(std::FILE* out, const MessageScreen& message);

class InstallerUi {
  public:
    virtual ~InstallerUi() = default;
    // Shows the dialog (again, after a message box) and waits until a button is pressed;
    // returns the pressed button's id (IDCANCEL for Esc or when no more input comes).
    virtual int WaitForButton(const DialogScreen& screen) = 0;
    // The dialog has closed.
    virtual void CloseDialog() = 0;
    // Shows a message box with its OK button and waits until it is closed.
    virtual void ShowMessage(const MessageScreen& message) = 0;
};

// Answers the dialog with a fixed button and prints each message box as one line, waiting
// for Enter when standard input is a terminal.
class ScriptedUi : public InstallerUi {
  public:
    explicit ScriptedUi(int button) : button_(button) {}
    int WaitForButton(const DialogScreen& screen) override;
    void CloseDialog() override {}
    void ShowMessage(const MessageScreen& message) override;

  private:
    int button_;
};

}  // namespace installer
