// Laying out the dialog and the message boxes in character cells.
#include "installer/text_layout.h"

#include <algorithm>

namespace installer {
namespace {

// Turns a dialog template or a message into rows of characters plus the stretches to show
// reversed. Both layouts start from FramedBox and overwrite its blank inner area through Put, with
// texts broken by WrapText and buttons built by ButtonText. Put counts rows and columns from
// inside the frame, while highlights count from the box's corner, so a button's highlight adds
// kFirstInnerRow and 1.
constexpr int kUnitsPerColumn = 3;
constexpr int kUnitsPerRow = 8;
constexpr int kMessageTextWidth = 48;

// Positions round down while extents round to the nearest cell: 50 units start at column 16 but
// span 17.
int Columns(int units) {
    return units / kUnitsPerColumn;
}
int Rows(int units) {
    return units / kUnitsPerRow;
}
int SpanColumns(int units) {
    return (units + kUnitsPerColumn / 2) / kUnitsPerColumn;
}
// At least 1, so that a flat item still gets a row: 14 units give 2 rows, 3 units give 1.
int SpanRows(int units) {
    return std::max(1, (units + kUnitsPerRow / 2) / kUnitsPerRow);
}

// An empty framed box of inner width x inner height, under a caption bar.
TextBox FramedBox(const std::string& caption, int inner_width, int inner_height) {
    TextBox box;
    std::string rule = std::string("+").append(inner_width, '-').append("+");
    // One blank leads the caption, leaving it inner_width - 1 characters: at 12 cells a caption of
    // 14 is cut to 11.
    std::string bar = std::string(" ").append(caption, 0, std::max(0, inner_width - 1));
    bar.resize(inner_width, ' ');
    box.rows.push_back(rule);
    box.rows.push_back(std::string("|") + bar + "|");
    box.rows.push_back(rule);
    for (int i = 0; i < inner_height; ++i)
        box.rows.push_back(std::string("|").append(inner_width, ' ').append("|"));
    box.rows.push_back(rule);
    box.highlights.push_back({1, 1, inner_width});
    return box;
}

constexpr int kFirstInnerRow = 3;  // below the top rule, the caption bar and its rule

// Writes text into the box's inner area at (row, column), cut at the frame.
void Put(TextBox& box, int row, int column, const std::string& text) {
    int inner_width = box.width() - 2;
    int inner_height = box.height() - kFirstInnerRow - 1;
    if (row < 0 || row >= inner_height || column < 0 || column >= inner_width) return;
    std::string& line = box.rows[kFirstInnerRow + row];
    int length = std::min(static_cast<int>(text.size()), inner_width - column);
    // As many characters go out as come in, which keeps the rows equally long. With 20 inner
    // cells, an 8-character text at column 16 keeps 4.
    line.replace(1 + column, length, text.substr(0, length));
}

std::string Centred(const std::string& text, int width) {
    if (static_cast<int>(text.size()) >= width) return text.substr(0, std::max(0, width));
    // An odd blank goes to the right: a 3-letter text in 6 cells gets 1 before it and 2 after.
    int left = (width - static_cast<int>(text.size())) / 2;
    std::string line(left, ' ');
    line += text;
    line.resize(width, ' ');
    return line;
}

std::string ButtonText(const std::string& label, int width, bool focused) {
    int inside = std::max(0, width - 2);
    std::string middle = Centred(label, inside);
    // The marks replace blanks only, so a label that fills the button keeps its letters. "OK" at
    // width 8 becomes "[> OK <]". The size test also keeps front and back off an empty string.
    if (focused && inside >= 2 && middle.front() == ' ' && middle.back() == ' ') {
        middle.front() = '>';
        middle.back() = '<';
    }
    return "[" + middle + "]";
}

// The program's icon: a monitor receiving an arrow.
const char* const kIconPicture[] = {".----.", "| \\/ |", "'-==-'"};

void PutItem(TextBox& box, const DialogItem& item, int focused_id) {
    int row = Rows(item.y);
    int column = Columns(item.x);
    int width = SpanColumns(item.width);
    if (item.control_class == ControlClass::kButton) {
        bool focused = item.id == focused_id;
        Put(box, row, column, ButtonText(item.text, width, focused));
        if (focused) box.highlights.push_back({kFirstInnerRow + row, 1 + column, width});
        return;
    }
    // The low four bits hold the type as a number, so the whole field is compared: SS_ICON (3)
    // shares a bit with SS_CENTER (1).
    if ((item.style & 0xF) == SS_ICON) {
        for (int i = 0; i < 3; ++i) Put(box, row + i, column, Centred(kIconPicture[i], width));
        return;
    }
    std::vector<std::string> lines = WrapText(item.text, width);
    int height = SpanRows(item.height);
    for (int i = 0; i < static_cast<int>(lines.size()) && i < height; ++i)
        Put(box, row + i, column, (item.style & SS_CENTER) ? Centred(lines[i], width) : lines[i]);
}

}  // namespace

std::vector<std::string> WrapText(const std::string& text, int width) {
    std::vector<std::string> lines;
    // With width 0 the cutting loop below would remove nothing and never end.
    if (width <= 0) return lines;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        std::string word =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        while (static_cast<int>(word.size()) > width) {  // a word longer than a line is cut
            // The pending line goes out first to keep the order. At width 4, "abcdefghij k" gives
            // "abcd", "efgh" and "ij k", since the rest of a cut word is joined like any other.
            if (!line.empty()) lines.push_back(line), line.clear();
            lines.push_back(word.substr(0, width));
            word.erase(0, width);
        }
        // Repeated spaces yield empty words; skipping them shrinks the run to one space.
        if (word.empty()) continue;
        if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width)
            lines.push_back(line), line.clear();
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

TextBox LayOutDialog(const DialogScreen& screen, int focused_id) {
    const DialogTemplate& dialog = *screen.dialog;
    TextBox box = FramedBox(screen.title, SpanColumns(dialog.width), SpanRows(dialog.height));
    for (int i = 0; i < dialog.item_count; ++i) PutItem(box, dialog.items[i], focused_id);
    return box;
}

TextBox LayOutMessage(const MessageScreen& message, int max_width) {
    std::string kind = MessageIconName(message.icon);
    const int icon_columns = message.icon == MessageIcon::kNone ? 0 : int(kind.size()) + 2;
    // The frame (2), the margins (2 + 2) and the icon's column take the rest of the width.
    const int room = max_width - 6 - icon_columns;
    // The lower bound of 8 wins on a narrow terminal, so the box can then exceed max_width. With a
    // 4-letter kind, width 40 leaves 28 cells and width 80 is capped at 48.
    std::vector<std::string> lines =
        WrapText(message.text, std::max(8, std::min(kMessageTextWidth, room)));
    std::string glyph = message.icon == MessageIcon::kStop          ? "(X)"
                        : message.icon == MessageIcon::kInformation ? "(i)"
                                                                    : "";
    int icon_width = message.icon == MessageIcon::kNone ? 0 : static_cast<int>(kind.size()) + 2;
    int text_width = 0;
    for (const std::string& line : lines) text_width = std::max(text_width, int(line.size()));
    int inner_width = std::max(
        {2 + icon_width + text_width + 2, static_cast<int>(message.caption.size()) + 2, 12});
    // The glyph and the kind need two rows beside even a one-line text. The 4 rows added below are
    // a blank above the text, a blank under it, the button and a last blank.
    int text_rows = std::max(static_cast<int>(lines.size()), icon_width ? 2 : 1);
    TextBox box = FramedBox(message.caption, inner_width, text_rows + 4);
    if (icon_width) {
        Put(box, 1, 2, Centred(glyph, icon_width - 2));
        Put(box, 2, 2, kind);
    }
    for (int i = 0; i < static_cast<int>(lines.size()); ++i)
        Put(box, 1 + i, 2 + icon_width, lines[i]);
    std::string ok = ButtonText("OK", 8, /*focused=*/true);
    int ok_row = text_rows + 2;
    int ok_column = (inner_width - static_cast<int>(ok.size())) / 2;
    Put(box, ok_row, ok_column, ok);
    box.highlights.push_back({kFirstInnerRow + ok_row, 1 + ok_column, static_cast<int>(ok.size())});
    return box;
}

}  // namespace installer
