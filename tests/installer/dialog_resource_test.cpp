// The Windows build compiles the committed resource script of the dialog; it must say what
// the one description of the dialog says.
#include "installer/dialog_resource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Keeps the committed dialog script equal to the text generated from the dialog's description. The
// first test compares the whole file byte for byte and can rewrite it on request; the second looks
// for single statements in the generated text, so it does not depend on the committed file.
TEST(DialogResource, CommittedScriptIsTheDescription) {
    const std::string path = std::string(VIDSYN_SOURCE_DIR) + "/" + installer::kDialogResourceFile;
    const std::string expected =
        installer::DialogResourceScript(installer::SetupDialog(), "installer/MyIcon.ico");
    // The temporary stream is closed at the end of this statement, so the read below sees the
    // complete new file.
    if (std::getenv("VIDSYN_WRITE_DIALOG_RC")) std::ofstream(path, std::ios::binary) << expected;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream committed;
    committed << in.rdbuf();
    EXPECT_EQ(committed.str(), expected)
        << path << " is out of date: run test_installer with VIDSYN_WRITE_DIALOG_RC=1";
}

// These literals pin the generator itself, which a freshly rewritten file would match whatever it
// produced.
TEST(DialogResource, ItemsKeepTheirClassStyleAndBox) {
    const std::string script =
        installer::DialogResourceScript(installer::SetupDialog(), "installer/MyIcon.ico");
    EXPECT_NE(script.find("MyIcon ICON \"installer/MyIcon.ico\""), std::string::npos);
    EXPECT_NE(script.find("SETUPDLG DIALOG 22, 17, 200, 67\nSTYLE 0x80C800C0\n"
                          "CAPTION \"Dialog Titel\"\nFONT 8, \"System\"\n"),
              std::string::npos);
    EXPECT_NE(script.find("CONTROL \"Install update\", 1, \"BUTTON\", 0x50030001, 34, 47, 55, 14"),
              std::string::npos);
    EXPECT_NE(script.find("CONTROL \"MyIcon\", -1, \"STATIC\", 0x50000003, 6, 13, 18, 20"),
              std::string::npos);
}

}  // namespace
