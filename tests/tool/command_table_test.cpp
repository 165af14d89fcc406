// The tool's command table and the command line built from it: every row becomes the
// subcommand of its name, under its parent, with the row's help, and the manual page shows it.
#include "tool/command_table.h"

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <sstream>
#include <string>

#include "tool/manual_page.h"
#include "tool/tool_context.h"

namespace {

// The subcommand a row's name leads to ("timing import": timing, then its import).
const CLI::App* Subcommand(const CLI::App& app, std::string_view name) {
    const CLI::App* command = &app;
    std::istringstream words{std::string(name)};
    for (std::string word; command != nullptr && words >> word;) {
        const auto found = command->get_subcommands(
            [&word](const CLI::App* sub) { return sub->get_name() == word; });
        command = found.size() == 1 ? found[0] : nullptr;
    }
    return command;
}

TEST(CommandTable, EveryRowIsACommandWithItsHelpOnTheCommandLineAndTheManualPage) {
    CLI::App app{"vidsyn - test"};
    vidsyn_tool::ToolOptions options;
    int exit_code = 0;
    vidsyn_tool::AddToolCommands(app, options, &exit_code);
    std::ostringstream page;
    vidsyn_tool::WriteManualPage(app, "vidsyn", "0", page);

    for (const vidsyn_tool::ToolCommand& row : vidsyn_tool::ToolCommands()) {
        SCOPED_TRACE(std::string(row.name));
        const CLI::App* command = Subcommand(app, row.name);
        if (row.places == vidsyn_tool::CommandPlaces::kConsoleSession) {
            // A word of a running console only: no command of the command line.
            EXPECT_EQ(command, nullptr);
            EXPECT_EQ(vidsyn_tool::FindConsoleCommand(row.name), &row);
            continue;
        }
        ASSERT_NE(command, nullptr);
        const bool console = row.places == vidsyn_tool::CommandPlaces::kCommandLineAndConsole;
        const std::string help(row.summary);
        EXPECT_EQ(command->get_description(), help);
        EXPECT_EQ(command->get_group(), console ? "Console commands" : "Subcommands");
        EXPECT_EQ(vidsyn_tool::FindConsoleCommand(row.name) == &row, console);
        EXPECT_NE(page.str().find(".TP\n\\fB" + vidsyn_tool::RoffText(row.name) + "\\fR\n" +
                                  vidsyn_tool::RoffText(help) + "\n"),
                  std::string::npos);
    }
}

}  // namespace
