// The tool's command table and the command line built from it: every row becomes the
// subcommand of its name, under its parent, with the row's help, and the manual page shows it.
#include "tool/console/command_table.h"

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <sstream>
#include <string>

#include "tool/base/manual_page.h"
#include "tool/base/tool_context.h"
#include "tool/console/command_list.h"
#include "tool/console/terminal_input.h"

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
        const bool first_word = row.name.find(' ') == std::string_view::npos;
        EXPECT_EQ(command->get_group(),
                  first_word ? std::string(vidsyn_tool::CommandGroup(row)) : "Subcommands");
        EXPECT_EQ(vidsyn_tool::FindConsoleCommand(row.name) == &row, console);
        EXPECT_NE(page.str().find(".TP\n\\fB" + vidsyn_tool::RoffText(row.name) + "\\fR\n" +
                                  vidsyn_tool::RoffText(help) + "\n"),
                  std::string::npos);
    }
}

// Every option of a console command's syntax has its line of help in the row, which help
// COMMAND shows beside it.
TEST(CommandTable, EveryConsoleOptionIsDescribed) {
    for (const vidsyn_tool::ToolCommand& row : vidsyn_tool::ToolCommands())
        for (const auto& [option, help] : vidsyn_tool::ConsoleOptions(row))
            EXPECT_FALSE(help.empty()) << row.name << " " << option;
    const auto set = vidsyn_tool::ConsoleOptions(*vidsyn_tool::FindConsoleCommand("set"));
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].first, "--virtual N");
}

// vidsyn help lists every row once, with its line of help, under its group's title, and the
// groups in their order; a row no group names goes with the row before it in the table.
TEST(CommandTable, TheOverviewListsEveryCommandOnceInItsGroup) {
    CLI::App app{"vidsyn - test"};
    vidsyn_tool::ToolOptions options;
    int exit_code = 0;
    vidsyn_tool::AddToolCommands(app, options, &exit_code);
    const std::string overview = vidsyn_tool::CommandOverview(app);

    const std::vector<std::string_view> groups = vidsyn_tool::CommandGroupTitles();
    std::vector<std::size_t> titles;
    for (std::string_view title : groups) {
        titles.push_back(overview.find("\n" + std::string(title) + ":\n"));
        ASSERT_NE(titles.back(), std::string::npos) << title;
    }
    EXPECT_TRUE(std::is_sorted(titles.begin(), titles.end()));
    std::size_t rows = 0;
    for (std::string_view title : groups) rows += vidsyn_tool::CommandsOfGroup(title).size();
    EXPECT_EQ(rows, vidsyn_tool::ToolCommands().size());
    for (const vidsyn_tool::ToolCommand& row : vidsyn_tool::ToolCommands()) {
        SCOPED_TRACE(std::string(row.name));
        // "  name   summary": the name, then blanks up to its summary.
        const std::string start = "\n  " + std::string(row.name) + " ";
        std::size_t at = std::string::npos;
        int lines = 0;
        for (std::size_t from = overview.find(start); from != std::string::npos;
             from = overview.find(start, from + 1)) {
            const std::size_t end = overview.find('\n', from + 1);
            const std::string rest =
                overview.substr(from + start.size(), end - from - start.size());
            if (rest.substr(rest.find_first_not_of(' ')) != row.summary) continue;
            at = from;
            ++lines;
        }
        ASSERT_EQ(lines, 1);
        // Its group is the last title before it.
        const auto index = static_cast<std::size_t>(
            std::find(groups.begin(), groups.end(), vidsyn_tool::CommandGroup(row)) -
            groups.begin());
        ASSERT_LT(index, groups.size());
        EXPECT_GT(at, titles[index]);
        if (index + 1 < titles.size()) {
            EXPECT_LT(at, titles[index + 1]);
        }
    }
}

}  // namespace

namespace {

const vidsyn_tool::ToolCommand& Row(std::string_view name) {
    const vidsyn_tool::ToolCommand* row = vidsyn_tool::FindConsoleCommand(name);
    EXPECT_NE(row, nullptr) << name;
    return *row;
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream split(text);
    for (std::string word; split >> word;) words.push_back(word);
    return words;
}

// The words of a console command against the syntax its row declares: what does not fit is
// named with the word probably meant, and a fitting shape gives no complaint.
TEST(CommandSyntax, WordsThatDoNotFitAreNamedWithTheWordMeant) {
    struct Case {
        const char* command;
        const char* words;
        const char* problem;
    };
    const Case cases[] = {
        {"zoom", "on", ""},
        {"zoom", "of", "\"of\" is not one of on, off, query, caps (did you mean \"off\"?)"},
        {"output", "TV", "(did you mean \"tv\"?)"},
        {"zoom", "on --reprt", "unknown option \"--reprt\" (did you mean \"--report\"?)"},
        {"zoom", "", "on|off|query|caps is missing"},
        {"zoom", "on off", "\"off\" is a word too many"},
        {"set", "640x480x8 --virtual", "--virtual needs a value"},
        {"set", "640x480x8 --virtual 1024", ""},
        {"leave", "--report", "unknown option \"--report\" (leave has none)"},
        // Forms of adjust: the step decides which words follow.
        {"adjust", "begin", ""},
        {"adjust", "bgin", "(did you mean \"begin\"?)"},
        {"adjust", "get hsze", "\"hsze\" is not one of hsize, vsize, hpos, vpos"},
        {"adjust", "set hsize", "VALUE is missing"},
        {"adjust", "set hsize 100 --preview", ""},
        {"adjust", "end --store --close", ""},
        {"notify", "add 1", "MESSAGE is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.words);
        const std::string problem = vidsyn_tool::SyntaxProblem(Row(c.command), Words(c.words));
        if (*c.problem == '\0')
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << "\n" << problem;
    }
}

// Tab at the prompt: command names first (also after "+"), then the words the syntax allows
// next, options not given yet; values are not guessed.
TEST(CommandSyntax, CompletionOffersTheWordsTheSyntaxAllowsNext) {
    struct Case {
        const char* line;
        std::vector<std::string> offered;
    };
    const Case cases[] = {
        {"zo", {"zoom"}},
        {"set 640x480x8 + ou", {"output"}},
        {"zoom ", {"on", "off", "query", "caps", "--report"}},
        {"zoom on ", {"--report"}},
        {"adjust ", {"begin", "get", "set", "reset", "end"}},
        {"adjust set h", {"hsize", "hpos"}},
        {"adjust set hsize ", {"--preview"}},
        {"adjust end --store ", {"--close"}},
        {"set ", {"--virtual"}},
        {"set 640x480x8 --virtual ", {}},
        {"help mo", {"modename", "mode", "monitor"}},
        {"bogus ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vidsyn_tool::CompleteConsoleWord(c.line), c.offered) << c.line;
}

}  // namespace
