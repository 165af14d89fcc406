// The table of the tool's commands, and the command line built from it.
#include "tool/console/command_table.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>

#include "tool/base/manual_page.h"
#include "tool/base/tool_context.h"
#include "tool/base/word_suggestion.h"
#include "tool/console/applet/applet_commands.h"
#include "tool/console/command_list.h"
#include "tool/console/driver/driver_commands.h"

namespace vidsyn_tool {

namespace {

constexpr CommandPlaces kLine = CommandPlaces::kCommandLine;
constexpr CommandPlaces kConsole = CommandPlaces::kCommandLineAndConsole;
constexpr CommandPlaces kSession = CommandPlaces::kConsoleSession;

// clang-format off
constexpr std::array kCommands = {
    // Commands of the command line alone.
    ToolCommand{"profile", "",
        "read and write keys of a profile file with the library's INI engine",
        kLine, nullptr, DefineProfileCommand},
    ToolCommand{"profile get", "",
        "print a key's value, or every line of a section when KEY is left out",
        kLine, nullptr, DefineProfileGetCommand},
    ToolCommand{"profile put", "",
        "set a key, adding the section or the key when missing; the rest is unchanged",
        kLine, nullptr, DefineProfilePutCommand},
    ToolCommand{"modes", "",
        "start the library and show both display profiles with their mode tables",
        kLine, nullptr, DefineModesCommand},
    ToolCommand{"timing", "",
        "show a mode's base and adjusted timing, frequencies and limit check",
        kLine, nullptr, DefineTimingCommand},
    ToolCommand{"timing import", "",
        "TIMING.INI sections of modelines, fb.modes entries and more on standard input",
        kLine, nullptr, DefineTimingImportCommand},
    ToolCommand{"timing generate", "",
        "work out a timing by CVT or GTF, or take it from the DMT or CTA-861 table",
        kLine, nullptr, DefineTimingGenerateCommand},
    ToolCommand{"check", "",
        "check the installation's profile files: reader traps, disagreements, mode sets",
        kLine, nullptr, DefineCheckCommand},
    ToolCommand{"program", "",
        "run the register programming of one mode and show what the card received",
        kLine, nullptr, DefineProgramCommand},

    // The console's own command.
    ToolCommand{"run", "run FILE",
        "run the commands of a script, one a line (- reads standard input)",
        kConsole, RunScriptCommand},
    ToolCommand{"help", "help [COMMAND]",
        "at the console: the commands with their syntax, or one command's help",
        kSession, HelpCommand},
    ToolCommand{"quit", "quit",
        "at the console: end the session (as Ctrl-D does); in a script, end the script",
        kSession, QuitCommand},
    ToolCommand{"exit", "exit",
        "at the console: the same as quit",
        kSession, QuitCommand},

    // The display driver's services.
    ToolCommand{"enable", "enable [LEVEL] [--count WORDS]",
        "Enable (code 1): start the driver's conversation and fill DriverInfo",
        kConsole, EnableCommand, nullptr,
        "--count: the words the DriverInfo record has room for (13 when not given)\n"},
    ToolCommand{"info", "info",
        "GetInfo (code 4): the library's signature and interface",
        kConsole, InfoCommand},
    ToolCommand{"reserve", "reserve LINES BYTES",
        "ReserveMemory (code 3): extra lines per mode and bytes kept from the picture",
        kConsole, ReserveCommand},
    ToolCommand{"find", "find WxHxB [--virtual N]",
        "FindMode (code 5): the mode a wish gets, without programming it",
        kConsole, FindCommand, nullptr,
        "--virtual: the pixels of a scan line in memory, wider than the picture (0 or not "
        "given: as wide as the picture)\n"},
    ToolCommand{"set", "set WxHxB [--virtual N]",
        "SetMode (code 6): choose and program a mode, with a report of what it did",
        kConsole, SetCommand, nullptr,
        "--virtual: the pixels of a scan line in memory, wider than the picture (0 or not "
        "given: as wide as the picture)\n"},
    ToolCommand{"zoom", "zoom on|off|query|caps [--report]",
        "Zoom (code 0x1000): magnify by 2, or ask; --report changes nothing",
        kConsole, ZoomCommand, nullptr,
        "--report: ask what the change would give, and change nothing\n"},
    ToolCommand{"output", "output tv|monitor|query [--report]",
        "SelectOutput (code 0x1001): monitor or TV output; --report changes nothing",
        kConsole, OutputCommand, nullptr,
        "--report: ask what the switch would give, and switch nothing\n"},
    ToolCommand{"leave", "leave",
        "LeaveMode (code 7): take the card out of its accelerated mode",
        kConsole, LeaveCommand},
    ToolCommand{"restore", "restore",
        "RestoreMode (code 8): set the last mode again, zoom included",
        kConsole, RestoreCommand},
    ToolCommand{"power", "power 0|1|2|3|0x8000",
        "SetPowerState (code 11): move the card to a power state",
        kConsole, PowerCommand},
    ToolCommand{"modename", "modename",
        "GetModeName (code 0x1002): the current mode's name",
        kConsole, ModeNameCommand},
    ToolCommand{"call", "call CODE [ARG] [RECORD-BYTES]",
        "any VIDSYN call; its record given and shown as hex bytes (000310000000)",
        kConsole, CallCommand},

    // The control applet's functions.
    ToolCommand{"vsc", "vsc FUNCTION [PARAMETER] [RECORD-BYTES] [--window N]",
        "any VSC call of the control applet; its record given and shown as hex bytes",
        kConsole, VscCommand, nullptr,
        "--window: the window handle the call is made for (0 when not given)\n"},
    ToolCommand{"status", "status",
        "GetStatusText (VSC 2): the library's five-line status text",
        kConsole, StatusCommand},
    ToolCommand{"card", "card",
        "GetCardInfo (VSC 6): card identifier, processor, DAC and clock",
        kConsole, CardCommand},
    ToolCommand{"mode", "mode",
        "GetModeInfo (VSC 7): the current mode, its frequencies and the monitor",
        kConsole, ModeCommand},
    ToolCommand{"monitor", "monitor [NAME]",
        "GetMonitorInfo (VSC 25): a monitor's sizes and frequency limits",
        kConsole, MonitorCommand},
    ToolCommand{"monitor import", "",
        "what the library learns of a monitor from its EDID (binary, hex, edid-decode)",
        kLine, nullptr, DefineMonitorImportCommand},
    ToolCommand{"monitor export", "",
        "write the machine's monitor (registry and TIMING.INI) as a binary EDID 1.4",
        kLine, nullptr, DefineMonitorExportCommand},
    ToolCommand{"monitor edit", "",
        "change an EDID file where asked and nowhere else; write it or an override",
        kLine, nullptr, DefineMonitorEditCommand},
    ToolCommand{"monitor preset", "",
        "a monitor without an EDID (a 15 kHz TV or arcade monitor, medium resolution, VGA, a "
        "multi-frequency class) as the library's profile entries; --list names them",
        kLine, nullptr, DefineMonitorPresetCommand},
    ToolCommand{"resolutions", "resolutions [BPP]",
        "ListResolutions (VSC 11): the table's modes of 640 pixels and wider",
        kConsole, ResolutionsCommand},
    ToolCommand{"depths", "depths",
        "ListDepths (VSC 13): the colour depths the table offers",
        kConsole, DepthsCommand},
    ToolCommand{"rates", "rates WxHxB",
        "GetModeRates (VSC 14): a mode's horizontal and vertical frequency",
        kConsole, RatesCommand},
    ToolCommand{"notify", "notify add|remove WINDOW MESSAGE [WORD]",
        "SetNotify (VSC 9): a window gets a message after every mode set",
        kConsole, NotifyCommand},
    ToolCommand{"adjust",
        "adjust begin [WxHxB] | get hsize|vsize|hpos|vpos | set hsize|vsize|hpos|vpos VALUE "
        "[--preview] | reset [--preview] | end [--store] [--close]",
        "BeginAdjust, Adjust, EndAdjust (VSC 19-21): move and resize the picture live",
        kConsole, AdjustCommand, nullptr,
        "--preview: change only the working timing; the next step without it programs it\n"
        "--store: write the result to ADJUST.INI\n"
        "--close: end the adjustment and program what ADJUST.INI holds\n"},
    ToolCommand{"picture", "picture [WxHxB] [--svg FILE]",
        "draw a mode's raster and where it lands on the screen (SVG and text)",
        kConsole, PictureCommand, nullptr,
        "--svg: the SVG file to write (picture-WxHxB.svg when not given)\n"},

    // The simulated card itself.
    ToolCommand{"regs", "regs",
        "the simulated card's registers, with the timing and clocks they encode",
        kConsole, RegsCommand},
    ToolCommand{"trace", "trace",
        "the folded trace of the simulated PC since the last trace",
        kConsole, TraceCommand},

    // The machine folder.
    ToolCommand{"machine", "",
        "show the machine folder's simulated PC as the library will see it",
        kLine, nullptr, DefineMachineCommand},
    ToolCommand{"machine restart", "",
        "restart the simulated PC: carry out the file renames of WININIT.INI",
        kLine, nullptr, DefineRestartCommand},
    ToolCommand{"machine new", "",
        "make a machine folder DIR of your own, a copy of the bundled example machine",
        kLine, nullptr, DefineMachineNewCommand},
};
// clang-format on

// The groups `vidsyn help` and the manual page list the commands in, in this order, each with
// the rows it names in the order they are listed. A row named in no group belongs to the group
// of the row before it in the table, so a command added beside its kin is listed with them.
struct GroupMembers {
    std::string_view title;
    std::array<std::string_view, 15> names;  // the empty ones end the list
};
constexpr std::array kGroups = {
    GroupMembers{"The console", {"run", "help", "quit", "exit"}},
    GroupMembers{"The display driver (VIDSYN)",
                 {"enable", "info", "reserve", "find", "set", "zoom", "output", "leave", "restore",
                  "power", "modename", "call", "program", "regs", "trace"}},
    GroupMembers{"The control applet (VSC)",
                 {"vsc", "status", "card", "mode", "monitor", "resolutions", "depths", "rates",
                  "notify", "adjust", "picture"}},
    GroupMembers{"Monitors and timings",
                 {"modes", "timing", "timing import", "timing generate", "check", "monitor import",
                  "monitor export", "monitor edit"}},
    GroupMembers{"The machine folder", {"machine", "machine new", "machine restart"}},
    GroupMembers{"Profile files", {"profile", "profile get", "profile put"}},
};

// The group a row is named in; empty when none names it.
std::string_view NamedGroup(std::string_view name) {
    for (const GroupMembers& group : kGroups)
        for (std::string_view member : group.names)
            if (!member.empty() && member == name) return group.title;
    return {};
}

bool IsConsoleCommand(const ToolCommand& command) {
    return command.places != CommandPlaces::kCommandLine;
}

// One word of a usage form: a choice of words or a value, or an option.
struct SyntaxToken {
    bool option = false;
    bool optional = false;
    bool takes_value = false;          // an option followed by its value
    std::string value;                 // that value's name ("FILE")
    std::vector<std::string> choices;  // an option's name; a word's choices ("on", "off")
    bool literal = false;              // typed as written (no capital letter in its choices)
    std::string text;                  // as the usage writes it
};

std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t depth = 0, start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == '[') ++depth;
        if (i < text.size() && text[i] == ']' && depth > 0) --depth;
        if (i == text.size() || (text[i] == separator && depth == 0)) {
            if (i > start) parts.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

bool HasCapital(const std::string& text) {
    for (char c : text)
        if (c >= 'A' && c <= 'Z') return true;
    return false;
}

// The forms of a console command's usage, each as its tokens after the command's name.
std::vector<std::vector<SyntaxToken>> Forms(const ToolCommand& command) {
    std::vector<std::vector<SyntaxToken>> forms;
    std::string_view usage = command.usage;
    std::vector<std::string> texts;
    // " | " with blanks separates forms; "|" without them separates the choices of a word.
    for (std::size_t bar; (bar = usage.find(" | ")) != std::string_view::npos;) {
        texts.emplace_back(usage.substr(0, bar));
        usage.remove_prefix(bar + 3);
    }
    texts.emplace_back(usage);
    for (const std::string& text : texts) {
        std::vector<SyntaxToken> tokens;
        std::vector<std::string> words = Split(text, ' ');
        if (!words.empty() && words[0] == command.name) words.erase(words.begin());
        for (std::string word : words) {
            SyntaxToken token;
            token.text = word;
            if (word.size() > 2 && word.front() == '[' && word.back() == ']') {
                token.optional = true;
                word = word.substr(1, word.size() - 2);
            }
            const std::vector<std::string> parts = Split(word, ' ');
            if (!parts.empty() && parts[0].rfind("--", 0) == 0) {
                token.option = true;
                token.takes_value = parts.size() > 1;
                if (token.takes_value) token.value = parts[1];
                token.choices = {parts[0]};
                token.literal = true;
            } else {
                token.choices = Split(word, '|');
                token.literal = true;
                for (const std::string& choice : token.choices)
                    token.literal = token.literal && !HasCapital(choice);
            }
            tokens.push_back(std::move(token));
        }
        forms.push_back(std::move(tokens));
    }
    return forms;
}

bool Contains(const std::vector<std::string>& list, const std::string& word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

void AddOnce(std::vector<std::string>& list, const std::string& word) {
    if (!Contains(list, word)) list.push_back(word);
}

std::vector<std::string> OptionsOf(const std::vector<std::vector<SyntaxToken>>& forms,
                                   std::vector<std::string>* with_value) {
    std::vector<std::string> options;
    for (const auto& form : forms)
        for (const SyntaxToken& token : form) {
            if (!token.option) continue;
            AddOnce(options, token.choices[0]);
            if (with_value && token.takes_value) AddOnce(*with_value, token.choices[0]);
        }
    return options;
}

// The words that are neither options (any word starting with "--") nor an option's value.
std::vector<std::string> Positionals(const std::vector<std::string>& words,
                                     const std::vector<std::string>& with_value) {
    std::vector<std::string> positionals;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i].size() > 2 && words[i].rfind("--", 0) == 0) {
            if (Contains(with_value, words[i])) ++i;
            continue;
        }
        positionals.push_back(words[i]);
    }
    return positionals;
}

std::vector<SyntaxToken> PositionalTokens(const std::vector<SyntaxToken>& form) {
    std::vector<SyntaxToken> tokens;
    for (const SyntaxToken& token : form)
        if (!token.option) tokens.push_back(token);
    return tokens;
}

// How many of the words a form's positionals take before one does not fit (a word not among
// a position's choices).
std::size_t Fitting(const std::vector<SyntaxToken>& tokens, const std::vector<std::string>& words) {
    std::size_t i = 0;
    for (; i < words.size() && i < tokens.size(); ++i)
        if (tokens[i].literal && !Contains(tokens[i].choices, words[i])) break;
    return i;
}

std::string ChoiceList(const std::vector<std::string>& choices) {
    std::string list;
    for (const std::string& choice : choices) list += (list.empty() ? "" : ", ") + choice;
    return list;
}

// The command that name goes under ("timing" for "timing import", app itself for "timing"),
// and the word it adds there ("import").
CLI::App& ParentOf(CLI::App& app, std::string_view name, std::string& word) {
    CLI::App* parent = &app;
    for (std::size_t space; (space = name.find(' ')) != std::string_view::npos;
         name.remove_prefix(space + 1))
        parent = parent->get_subcommand(std::string(name.substr(0, space)));
    word = std::string(name);
    return *parent;
}

}  // namespace

std::span<const ToolCommand> ToolCommands() {
    return kCommands;
}

std::vector<std::string_view> CommandGroupTitles() {
    std::vector<std::string_view> titles;
    for (const GroupMembers& group : kGroups) titles.push_back(group.title);
    return titles;
}

std::vector<const ToolCommand*> CommandsOfGroup(std::string_view title) {
    std::vector<const ToolCommand*> rows;
    for (const GroupMembers& group : kGroups)
        if (group.title == title)
            for (std::string_view member : group.names)
                for (const ToolCommand& row : kCommands)
                    if (!member.empty() && row.name == member) rows.push_back(&row);
    for (const ToolCommand& row : kCommands)
        if (NamedGroup(row.name).empty() && CommandGroup(row) == title) rows.push_back(&row);
    return rows;
}

std::string_view CommandGroup(const ToolCommand& command) {
    // A row is in the group named last at or before it: worked out once for the whole table,
    // as every command line builds its commands group by group.
    static const std::array<std::string_view, kCommands.size()> groups = [] {
        std::array<std::string_view, kCommands.size()> each{};
        std::string_view group = kGroups[0].title;
        for (std::size_t i = 0; i < kCommands.size(); ++i) {
            if (const std::string_view named = NamedGroup(kCommands[i].name); !named.empty())
                group = named;
            each[i] = group;
        }
        return each;
    }();
    if (&command >= kCommands.data() && &command < kCommands.data() + kCommands.size())
        return groups[static_cast<std::size_t>(&command - kCommands.data())];
    return groups.back();
}

const ToolCommand* FindConsoleCommand(std::string_view name) {
    for (const ToolCommand& command : kCommands)
        if (IsConsoleCommand(command) && command.name == name) return &command;
    return nullptr;
}

std::vector<std::string> ConsoleCommandNames() {
    std::vector<std::string> names;
    for (const ToolCommand& command : kCommands)
        if (IsConsoleCommand(command)) names.emplace_back(command.name);
    return names;
}

std::string SyntaxProblem(const ToolCommand& command, const std::vector<std::string>& words) {
    const auto forms = Forms(command);
    std::vector<std::string> with_value;
    std::vector<std::string> options = OptionsOf(forms, &with_value);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.size() <= 2 || word.rfind("--", 0) != 0) continue;
        if (!Contains(options, word))
            return "unknown option \"" + word + "\"" +
                   (options.empty() ? " (" + std::string(command.name) + " has none)"
                                    : DidYouMean(word, options));
        if (Contains(with_value, word) && i + 1 >= words.size()) return word + " needs a value";
    }
    const std::vector<std::string> given = Positionals(words, with_value);
    // The form that takes most of the words decides what is reported.
    std::size_t best = 0;
    for (const auto& form : forms) best = std::max(best, Fitting(PositionalTokens(form), given));
    std::vector<std::string> expected;
    std::string missing;
    bool too_many = true;
    for (const auto& form : forms) {
        const auto tokens = PositionalTokens(form);
        if (Fitting(tokens, given) != best) continue;
        if (best < tokens.size()) {
            too_many = false;
            for (const std::string& choice : tokens[best].choices) AddOnce(expected, choice);
            missing += (missing.empty() ? "" : " or ") + tokens[best].text;
            if (best >= given.size() && tokens[best].optional) return "";
            if (best < given.size() && !tokens[best].literal) return "";
        } else if (best == given.size()) {
            return "";
        }
    }
    if (too_many) return "\"" + given[best] + "\" is a word too many";
    if (best >= given.size()) return missing + " is missing";
    std::vector<std::string> letters;
    for (const std::string& choice : expected)
        if (!choice.empty() && choice[0] >= 'a' && choice[0] <= 'z') letters.push_back(choice);
    return "\"" + given[best] + "\" is not one of " + ChoiceList(expected) +
           DidYouMean(given[best], letters);
}

std::vector<std::string> NextWords(const ToolCommand& command,
                                   const std::vector<std::string>& given) {
    const auto forms = Forms(command);
    std::vector<std::string> with_value;
    std::vector<std::string> next;
    OptionsOf(forms, &with_value);
    // After an option that takes a value comes the value, which is not completed.
    if (!given.empty() && Contains(with_value, given.back())) return next;
    const std::vector<std::string> positionals = Positionals(given, with_value);
    std::vector<std::string> next_options;
    for (const auto& form : forms) {
        const auto tokens = PositionalTokens(form);
        if (Fitting(tokens, positionals) != positionals.size()) continue;
        if (positionals.size() < tokens.size() && tokens[positionals.size()].literal)
            for (const std::string& choice : tokens[positionals.size()].choices)
                AddOnce(next, choice);
        // Of a command of several forms (adjust begin | get ...), a form's options come once
        // its first word has chosen it.
        if (forms.size() > 1 && positionals.empty()) continue;
        for (const SyntaxToken& token : form)
            if (token.option && !Contains(given, token.choices[0]))
                AddOnce(next_options, token.choices[0]);
    }
    for (const std::string& option : next_options) next.push_back(option);
    return next;
}

std::vector<std::pair<std::string, std::string>> ConsoleOptions(const ToolCommand& command) {
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> seen;
    for (const auto& form : Forms(command))
        for (const SyntaxToken& token : form) {
            if (!token.option || Contains(seen, token.choices[0])) continue;
            seen.push_back(token.choices[0]);
            std::string help;
            // The row's line that starts with "--name:".
            const std::string start = token.choices[0] + ":";
            for (std::string_view rest = command.options; !rest.empty();) {
                const std::size_t end = rest.find('\n');
                const std::string_view line = rest.substr(0, end);
                if (line.rfind(start, 0) == 0) {
                    help = std::string(line.substr(start.size()));
                    if (!help.empty() && help[0] == ' ') help.erase(0, 1);
                }
                rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            }
            options.emplace_back(
                token.takes_value ? token.choices[0] + " " + token.value : token.choices[0], help);
        }
    return options;
}

std::string NextValue(const ToolCommand& command, const std::vector<std::string>& given) {
    const auto forms = Forms(command);
    std::vector<std::string> with_value;
    OptionsOf(forms, &with_value);
    if (!given.empty() && Contains(with_value, given.back()))
        for (const auto& form : forms)
            for (const SyntaxToken& token : form)
                if (token.option && token.choices[0] == given.back()) return token.value;
    const std::vector<std::string> positionals = Positionals(given, with_value);
    for (const auto& form : forms) {
        const auto tokens = PositionalTokens(form);
        if (Fitting(tokens, positionals) == positionals.size() &&
            positionals.size() < tokens.size() && !tokens[positionals.size()].literal)
            return tokens[positionals.size()].choices[0];
    }
    return "";
}

std::vector<std::string> SyntaxWords(const ToolCommand& command) {
    std::vector<std::string> words;
    for (const auto& form : Forms(command))
        for (const SyntaxToken& token : form)
            if (token.literal)
                for (const std::string& choice : token.choices) AddOnce(words, choice);
    return words;
}

namespace {

class HelpFormatter : public CLI::Formatter {
  public:
    std::string make_usage(const CLI::App* app, std::string name) const override {
        const ToolCommand* command =
            app->get_parent() != nullptr && app->get_parent()->get_parent() == nullptr
                ? FindConsoleCommand(app->get_name())
                : nullptr;
        if (command == nullptr) return CLI::Formatter::make_usage(app, name);
        std::string usage = "Usage: vidsyn [--machine DIR] [--json] ";
        for (std::string_view form = command->usage;;) {
            const std::size_t bar = form.find(" | ");
            usage += std::string(form.substr(0, bar));
            if (bar == std::string_view::npos) break;
            form.remove_prefix(bar + 3);
            usage += "\n   or: vidsyn [--machine DIR] [--json] " + std::string(command->name) + " ";
        }
        return usage + "\n";
    }

    // A console command's help: its syntax, and its options as the syntax declares them, in
    // place of CLI11's list, which only knows --help (the words after the name are the
    // console's).
    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode mode) const override {
        // The tool's own help is the overview of every command, group by group.
        if (app->get_parent() == nullptr && mode != CLI::AppFormatMode::Sub)
            return CommandOverview(*app);
        const ToolCommand* command =
            app->get_parent() != nullptr && app->get_parent()->get_parent() == nullptr
                ? FindConsoleCommand(app->get_name())
                : nullptr;
        if (command == nullptr || mode == CLI::AppFormatMode::Sub)
            return CLI::Formatter::make_help(app, name, mode);
        std::string out = make_description(app) + make_usage(app, name);
        out += "\nOptions:\n";
        for (const auto& [option, help] : ConsoleOptions(*command)) {
            std::string line = "  " + option;
            line.append(line.size() < 22 ? 22 - line.size() : 1, ' ');
            out += line + help + "\n";
        }
        out += "  --json              print this command's result as one JSON object\n";
        out += "  -h,--help           print this help and exit\n";
        return out + make_subcommands(app, mode) + "\n" + make_footer(app);
    }
};

}  // namespace

std::shared_ptr<CLI::Formatter> ToolHelpFormatter() {
    return std::make_shared<HelpFormatter>();
}

ManualPageText ToolManualPageText() {
    ManualPageText text;
    ManualPageText::Section prompt{"AT THE CONSOLE PROMPT", {}};
    prompt.items.push_back(
        {"",
         "vidsyn run - at a terminal shows the prompt vidsyn> and runs each line as it is "
         "typed, in one lifetime. A line that is not understood is reported, with the word "
         "probably meant, and the session goes on with its mode and adjustment as they "
         "were; a script (run FILE, or standard input that is no terminal) stops there, "
         "naming its file and line. Tab completes command names and their words, Up and "
         "Down walk the lines typed before, Ctrl-C drops the line being typed and Ctrl-D "
         "on an empty line ends the session."});
    for (const ToolCommand& command : kCommands) {
        if (IsConsoleCommand(command)) text.syntax[std::string(command.name)] = command.usage;
        if (command.places == CommandPlaces::kConsoleSession)
            prompt.items.push_back({std::string(command.usage), std::string(command.summary)});
    }
    text.sections.push_back(prompt);
    text.sections.push_back(
        {"EXIT STATUS",
         {{std::to_string(kExitOk),
           "every command was done (a mode set that chose another "
           "size than asked is done)"},
          {std::to_string(kExitNotFound),
           "a command was refused by the library or failed: nothing found, a file could not "
           "be read or written, check found errors"},
          {std::to_string(kExitUsage),
           "a command or its words were not understood; a chain or script stops there"},
          {"", "A chain or script has the status of its first command that was not done."}}});
    text.sections.push_back(
        {"FILES",
         {{"DIR/machine.ini",
           "the simulated PC of the machine folder given with --machine DIR: "
           "its card, memory and drives"},
          {"DIR/C/, DIR/D/, ...", "the drives of the simulated PC"},
          {"DIR/C/WINDOWS/SYSTEM.INI", "where the library finds its installation folder"},
          {"DIR/C/WINDOWS/TAVK/TIMING/",
           "the installation's profile files: the card file "
           "(card021A.ini), MONITOR.INI, TIMING.INI, INSTALL.INI "
           "and ADJUST.INI, which adjust end --store writes"},
          {"DIR/registry.reg", "the registry of the simulated PC"},
          {"DIR/machine.lock",
           "the write lock that profile put, adjust end --store and "
           "monitor import --install take"},
          {"share/vidsyn/machine",
           "the bundled example machine of an installation; without "
           "--machine every command runs on a temporary copy of it"}}});
    text.sections.push_back(
        {"EXAMPLES",
         {{"vidsyn modes", "Show both display profiles with their mode tables:"},
          {"vidsyn enable + set 1024x768x16 + zoom on + regs",
           "Set a mode, zoom it and show the registers the card received, in one lifetime:"},
          {"vidsyn timing 640,480,8", "Show a mode's timing and frequencies:"},
          {"vidsyn --machine DIR set 800x600x8 + adjust begin + adjust set hsize 100 + "
           "adjust end --store",
           "Resize the picture of a mode and store it in the machine's ADJUST.INI:"},
          {"vidsyn monitor import monitor.edid",
           "Show what the library learns of a monitor's "
           "EDID:"},
          {"vidsyn --machine DIR machine --json",
           "Show a machine folder's simulated PC as "
           "JSON:"},
          {"vidsyn run -", "Type commands at the prompt (help lists them):"},
          {"vidsyn --json zoom query", "One JSON object per command, errors included:"}}});
    text.sections.push_back({"SEE ALSO", {{"", "vidsyn-installer(1), pkg-config(1)"}}});
    return text;
}

void AddToolCommands(CLI::App& app, ToolOptions& options, int* exit_code) {
    // The commands of the first word group by group, so that the help and the manual page list
    // them in the groups' order; then the subcommands, each under its parent, in the table's
    // order.
    std::vector<const ToolCommand*> order;
    for (std::string_view title : CommandGroupTitles())
        for (const ToolCommand* command : CommandsOfGroup(title))
            if (command->name.find(' ') == std::string_view::npos) order.push_back(command);
    for (const ToolCommand& command : kCommands)
        if (command.name.find(' ') != std::string_view::npos) order.push_back(&command);
    for (const ToolCommand* command : order) {
        std::string word;
        CLI::App& parent = ParentOf(app, command->name, word);
        if (command->places == CommandPlaces::kConsoleSession) continue;
        CLI::App* sub = parent.add_subcommand(word, std::string(command->summary));
        // A subcommand is listed in its parent's help, beneath the parent's own words.
        const bool first_word = command->name.find(' ') == std::string_view::npos;
        sub->group(first_word ? std::string(CommandGroup(*command)) : "Subcommands");
        if (!IsConsoleCommand(*command)) {
            // Not the console's footer, when under a console command.
            sub->footer("");
            command->define(*sub, options, exit_code);
            continue;
        }
        // A console command's help shows its syntax in its usage line (ToolHelpFormatter), and
        // ends with how console commands run together.
        sub->footer(ConsoleHelpFooter());
        DefineConsoleCommand(*sub, options, exit_code);
    }
    app.footer(ConsoleHelpFooter());
}

}  // namespace vidsyn_tool
