// The manual page written from a command line's description: roff escapes, and what the page
// shows of a small command line (nested commands, option syntax, hidden parts left out).
#include "tool/base/manual_page.h"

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

// A command's syntax follows its name, and the sections after the commands keep their order,
// examples shown as typed.
TEST(ManualPage, SyntaxAndTheSectionsAfterTheCommands) {
    CLI::App app{"demo - try the manual page"};
    app.add_subcommand("zoom", "magnify")->group("Console commands");
    vidsyn_tool::ManualPageText extra;
    extra.syntax["zoom"] = "zoom on|off [--report]";
    extra.sections = {{"EXIT STATUS", {{"2", "not understood"}}},
                      {"EXAMPLES", {{"demo zoom on", "Magnify:"}}},
                      {"SEE ALSO", {{"", "other(1)"}}}};
    std::ostringstream page;
    vidsyn_tool::WriteManualPage(app, "demo", "1", page, extra);
    const std::string text = page.str();
    EXPECT_NE(text.find(".TP\n\\fBzoom\\fR\\fI on|off [\\-\\-report]\\fR\nmagnify\n"),
              std::string::npos)
        << text;
    const std::size_t status = text.find(".SH EXIT STATUS\n.TP\n\\fB2\\fR\nnot understood\n");
    const std::size_t examples =
        text.find(".SH EXAMPLES\n.PP\nMagnify:\n.PP\n.RS\n.nf\n\\fBdemo zoom on\\fR\n.fi\n.RE\n");
    const std::size_t see_also = text.find(".SH SEE ALSO\n.PP\nother(1)\n");
    ASSERT_NE(status, std::string::npos) << text;
    ASSERT_NE(examples, std::string::npos) << text;
    ASSERT_NE(see_also, std::string::npos) << text;
    EXPECT_LT(status, examples);
    EXPECT_LT(examples, see_also);
}

}  // namespace
