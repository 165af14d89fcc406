// The dialog and the message boxes laid out as character cells, for the terminal: a box with
// a caption bar, the items of the dialog template placed at their dialog-unit positions, and
// the button that has the focus marked.
//
// One cell is 3 dialog units across and 8 down, which keeps the "System" font's proportions
// and leaves every text of "SETUPDLG" room on its item.
#pragma once

#include <string>
#include <vector>

#include "installer/installer_ui.h"

namespace installer {

// A stretch of cells drawn in reverse video.
struct Highlight {
    int row = 0;
    int column = 0;
    int length = 0;
};

struct TextBox {
    std::vector<std::string> rows;  // all of the same length
    std::vector<Highlight> highlights;
    int width() const { return rows.empty() ? 0 : static_cast<int>(rows.front().size()); }
    int height() const { return static_cast<int>(rows.size()); }
};

// The open dialog with the focus on the button focused_id. A focused button reads
// "[>Text<]", the others "[ Text ]".
TextBox LayOutDialog(const DialogScreen& screen, int focused_id);

// A message box: caption bar, the icon's glyph and kind ("(X)" stop, "(i)" information), the
// text wrapped, and the OK button; at most max_width cells wide as far as the caption and the
// button allow.
TextBox LayOutMessage(const MessageScreen& message, int max_width = 1000);

// Breaks text into lines of at most width characters at spaces (a longer word is cut).
std::vector<std::string> WrapText(const std::string& text, int width);

}  // namespace installer
