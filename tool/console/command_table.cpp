// The table of the tool's commands, and the command line built from it.
#include "tool/console/command_table.h"

#include <CLI/CLI.hpp>
#include <array>

#include "tool/base/tool_context.h"
#include "tool/console/applet/applet_commands.h"
#include "tool/console/driver/driver_commands.h"

namespace vidsyn_tool {

namespace {

constexpr CommandPlaces kLine = CommandPlaces::kCommandLine;
constexpr CommandPlaces kConsole = CommandPlaces::kCommandLineAndConsole;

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
        "read modelines, fb.modes entries, Mode sections (fbset -x) or a detailed timing as "
        "KEY=value pairs of TIMING.INI's keys on standard input, also inside pasted output "
        "such as edid-decode -X, and print the TIMING.INI section of each",
        kLine, nullptr, DefineTimingImportCommand},
    ToolCommand{"timing generate", "",
        "work out a timing by CVT, CVT reduced blanking v1 or v2, or GTF, or take it from the "
        "DMT or CTA-861 table, and print its TIMING.INI section with the clock the card comes "
        "closest to and whether the monitor takes it",
        kLine, nullptr, DefineTimingGenerateCommand},
    ToolCommand{"check", "",
        "check the profile files of the installation the library uses: reader traps, files "
        "that disagree, and a mode set of every mode",
        kLine, nullptr, DefineCheckCommand},
    ToolCommand{"program", "",
        "run the register programming of one mode and show what the card received",
        kLine, nullptr, DefineProgramCommand},

    // The console's own command.
    ToolCommand{"run", "run FILE",
        "run the commands of a script (one a line, # comments; - reads standard input) in "
        "this lifetime",
        kConsole, RunScriptCommand},

    // The display driver's services.
    ToolCommand{"enable", "enable [LEVEL] [--count WORDS]",
        "Enable (code 1): start the driver's conversation and fill DriverInfo",
        kConsole, EnableCommand},
    ToolCommand{"info", "info",
        "GetInfo (code 4): the library's signature and interface",
        kConsole, InfoCommand},
    ToolCommand{"reserve", "reserve LINES BYTES",
        "ReserveMemory (code 3): extra lines per mode and bytes kept from the picture",
        kConsole, ReserveCommand},
    ToolCommand{"find", "find WxHxB [--virtual N]",
        "FindMode (code 5): the mode a wish gets, without programming it",
        kConsole, FindCommand},
    ToolCommand{"set", "set WxHxB [--virtual N]",
        "SetMode (code 6): choose and program a mode, with a report of what it did",
        kConsole, SetCommand},
    ToolCommand{"zoom", "zoom on|off|query|caps [--report]",
        "Zoom (code 0x1000): magnify by 2, or ask; --report changes nothing",
        kConsole, ZoomCommand},
    ToolCommand{"output", "output tv|monitor|query [--report]",
        "SelectOutput (code 0x1001): switch between monitor and TV; --report changes nothing",
        kConsole, OutputCommand},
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
        "any VIDSYN call; the record is given and shown as hexadecimal bytes",
        kConsole, CallCommand},

    // The control applet's functions.
    ToolCommand{"vsc", "vsc FUNCTION [PARAMETER] [RECORD-BYTES] [--window N]",
        "any VSC call of the control applet; the record is given and shown as hex bytes",
        kConsole, VscCommand},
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
        "GetMonitorInfo (VSC 25): a monitor's sizes and frequency limits (on the command "
        "line, monitor import EDID reads a monitor's EDID and monitor export FILE writes the "
        "machine's: monitor import --help, monitor export --help)",
        kConsole, MonitorCommand},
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
        "SetNotify (VSC 9): register a window for a message after every mode set",
        kConsole, NotifyCommand},
    ToolCommand{"adjust",
        "adjust begin [WxHxB] | get hsize|vsize|hpos|vpos | set hsize|vsize|hpos|vpos VALUE "
        "[--preview] | reset [--preview] | end [--store] [--close]",
        "BeginAdjust, Adjust, EndAdjust (VSC 19-21): resize and move the picture live, store "
        "it in ADJUST.INI",
        kConsole, AdjustCommand},
    ToolCommand{"picture", "picture [WxHxB] [--svg FILE]",
        "draw a mode's raster and its place on the screen (SVG file and text); with an "
        "adjustment open, the adjusted picture over the base one",
        kConsole, PictureCommand},

    // The simulated card itself.
    ToolCommand{"regs", "regs",
        "the simulated card's registers, grouped and in hex, with the timing and clocks they "
        "encode",
        kConsole, RegsCommand},
    ToolCommand{"trace", "trace",
        "the folded trace of the simulated PC since the last trace",
        kConsole, TraceCommand},

    // The machine folder.
    ToolCommand{"machine", "",
        "show the simulated PC of the machine folder as the library will see it",
        kLine, nullptr, DefineMachineCommand},
    ToolCommand{"machine restart", "",
        "restart the simulated PC: carry out the file renames of WININIT.INI",
        kLine, nullptr, DefineRestartCommand},
    ToolCommand{"machine new", "",
        "make a machine folder DIR of your own, a copy of the bundled example machine",
        kLine, nullptr, DefineMachineNewCommand},
};
// clang-format on

bool IsConsoleCommand(const ToolCommand& command) {
    return command.places == CommandPlaces::kCommandLineAndConsole;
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

void AddToolCommands(CLI::App& app, ToolOptions& options, int* exit_code) {
    for (const ToolCommand& command : kCommands) {
        std::string word;
        CLI::App& parent = ParentOf(app, command.name, word);
        if (!IsConsoleCommand(command)) {
            command.define(*parent.add_subcommand(word, std::string(command.summary)), options,
                           exit_code);
            continue;
        }
        // A console command's help shows its whole syntax after the line of help, and ends
        // with how console commands run together.
        CLI::App* sub = parent.add_subcommand(
            word, std::string(command.summary) + "  [" + std::string(command.usage) + "]");
        sub->group("Console commands");
        sub->footer(ConsoleHelpFooter());
        DefineConsoleCommand(*sub, options, exit_code);
    }
    app.footer(ConsoleHelpFooter());
}

}  // namespace vidsyn_tool
