// The manual page written from a command line's description: roff escapes, and what the page
// shows of a small command line (nested commands, option syntax, hidden parts left out).
#include "tool/manual_page.h"

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <sstream>
#include <string>

namespace {

TEST(ManualPage, TextIsEscapedForRoff) {
    struct Case {
        const char* text;
        const char* roff;
    };
    const Case cases[] = {
        {"plain words", "plain words"},
        {"'C:\\WINDOWS\\TAVK'", "\\&'C:\\eWINDOWS\\eTAVK'"},  // backslash, quote at line start
        {"--machine DIR", "\\-\\-machine DIR"},
        {".ini files", "\\&.ini files"},      // a line starting with "." is no request
        {"a\n.b and .c", "a\n\\&.b and .c"},  // only at the start of a line
    };
    for (const Case& c : cases) EXPECT_EQ(vidsyn_tool::RoffText(c.text), c.roff) << c.text;
}

TEST(ManualPage, ShowsCommandsOptionsAndGroupsButNotHiddenOnes) {
    CLI::App app{"demo - try the manual page"};
    std::string folder;
    bool flag = false;
    app.add_option("--machine", folder, "machine folder");
    app.add_flag("--secret", flag, "not for users")->group("");
    app.footer("Commands run in one lifetime.");
    auto* profile = app.add_subcommand("profile", "read and write profile keys");
    auto* get = profile->add_subcommand("get", "read a key");
    get->add_option("FILE", folder, "the file")->required();
    app.add_subcommand("set", "set a mode")->group("Console commands");
    app.add_subcommand("internal", "hidden")->group("");

    std::ostringstream page;
    vidsyn_tool::WriteManualPage(app, "demo", "9.8.7", page);
    const std::string text = page.str();
    const char* expected[] = {
        ".TH DEMO 1 \"\" \"demo 9.8.7\" \"User Commands\"\n",
        ".SH NAME\ndemo \\- try the manual page\n",
        ".SH DESCRIPTION\nCommands run in one lifetime.\n",
        ".TP\n\\fB\\-\\-machine\\fR \\fITEXT\\fR\nmachine folder\n",
        ".SH COMMANDS\n.TP\n\\fBprofile\\fR\nread and write profile keys\n.RS\n",
        ".TP\n\\fBprofile get\\fR\nread a key\n.RS\n.TP\n\\fIFILE\\fR\nthe file\n.RE\n.RE\n",
        ".SH CONSOLE COMMANDS\n.TP\n\\fBset\\fR\nset a mode\n",
    };
    for (const char* part : expected) EXPECT_NE(text.find(part), std::string::npos) << part;
    EXPECT_EQ(text.find("secret"), std::string::npos);
    EXPECT_EQ(text.find("internal"), std::string::npos);
}

}  // namespace
