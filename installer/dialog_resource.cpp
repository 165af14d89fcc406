// Writing the dialog template as resource-compiler statements.
#include "installer/dialog_resource.h"

#include <cstdio>

namespace installer {
namespace {

// A text in the script's quotes: a quote is written twice.
std::string Quoted(const char* text) {
    std::string out = "\"";
    // Doubling keeps an inner quote from ending the string early: Say "hi" becomes "Say ""hi""".
    // The text must not be null; an empty one gives "".
    for (const char* c = text; *c; ++c) out += *c == '"' ? std::string("\"\"") : std::string(1, *c);
    return out + "\"";
}

std::string Hex(std::uint32_t value) {
    // The result takes 11 bytes with its terminator, as eight digits hold any 32-bit value: 196
    // gives 0x000000C4.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// The DIALOG and CONTROL statements both take their numbers in this order, so one helper serves
// the two.
std::string Box(int x, int y, int width, int height) {
    return std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(width) + ", " +
           std::to_string(height);
}

}  // namespace

std::string DialogResourceScript(const DialogTemplate& dialog, const std::string& icon_path) {
    // These lines are part of the returned text, so rewording them also makes the committed script
    // differ.
    std::string out =
        "// The installer's dialog and icon, written from the description in\n"
        "// installer/setup_dialog.cpp; a test holds the two equal (run tests/test_installer with\n"
        "// VIDSYN_WRITE_DIALOG_RC=1 to write it again).\n\n";
    out += std::string(kIconResourceName) + " ICON " + Quoted(icon_path.c_str()) + "\n\n";
    out += std::string(dialog.name) + " DIALOG " +
           Box(dialog.x, dialog.y, dialog.width, dialog.height) + "\n";
    out += "STYLE " + Hex(dialog.style) + "\n";
    out += "CAPTION " + Quoted(dialog.caption) + "\n";
    out += "FONT " + std::to_string(dialog.font_points) + ", " + Quoted(dialog.font_name) + "\n";
    out += "BEGIN\n";
    for (int i = 0; i < dialog.item_count; ++i) {
        const DialogItem& item = dialog.items[i];
        // Every class other than kButton is written as STATIC, so a new ControlClass value needs
        // its own case here.
        const char* window_class =
            item.control_class == ControlClass::kButton ? "BUTTON" : "STATIC";
        out += "    CONTROL " + Quoted(item.text) + ", " + std::to_string(item.id) + ", " +
               Quoted(window_class) + ", " + Hex(item.style) + ", " +
               Box(item.x, item.y, item.width, item.height) + "\n";
    }
    // Closes the BEGIN block, which stays empty when item_count is 0.
    out += "END\n";
    return out;
}

}  // namespace installer
