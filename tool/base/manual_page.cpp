// Writing the manual page from the CLI11 description of the command line.
#include "tool/base/manual_page.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <ostream>
#include <vector>

namespace vidsyn_tool {

namespace {

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// "name - what it does" gives "what it does"; a description without the name stays whole.
std::string Purpose(const CLI::App& app, const std::string& name) {
    const std::string description = app.get_description();
    const std::string prefix = name + " - ";
    return description.rfind(prefix, 0) == 0 ? description.substr(prefix.size()) : description;
}

bool Shown(const CLI::Option* option) {
    return !option->get_group().empty();
}

// "--machine TEXT" in bold and italics; a positional as its name in italics.
std::string OptionSyntax(const CLI::Option& option) {
    if (option.get_positional()) return "\\fI" + RoffText(option.get_name(true)) + "\\fR";
    std::string syntax = "\\fB" + RoffText(option.get_name(false, true)) + "\\fR";
    if (option.get_expected_min() > 0 && !option.get_type_name().empty())
        syntax += " \\fI" + RoffText(option.get_type_name()) + "\\fR";
    return syntax;
}

void WriteOptions(const CLI::App& app, bool with_help, std::ostream& out) {
    for (const CLI::Option* option : app.get_options(Shown)) {
        if (!with_help && option == app.get_help_ptr()) continue;
        out << ".TP\n" << OptionSyntax(*option) << "\n";
        out << RoffText(option->get_description()) << "\n";
    }
}

std::vector<const CLI::App*> ShownCommands(const CLI::App& app) {
    return app.get_subcommands([](const CLI::App* sub) { return !sub->get_group().empty(); });
}

// One command: its name (with the names of the commands above it), what it does, then its
// options and its own commands indented beneath it.
void WriteCommand(const CLI::App& command, const std::string& path, const ManualPageText& text,
                  std::ostream& out) {
    out << ".TP\n\\fB" << RoffText(path) << "\\fR";
    // A console command's syntax after its name: "zoom on|off|query|caps [--report]".
    if (const auto syntax = text.syntax.find(path); syntax != text.syntax.end()) {
        std::string_view rest = syntax->second;
        if (rest.rfind(path, 0) == 0) rest.remove_prefix(path.size());
        out << "\\fI" << RoffText(rest) << "\\fR";
    }
    out << "\n" << RoffText(command.get_description()) << "\n";
    const auto options = command.get_options([&command](const CLI::Option* option) {
        return Shown(option) && option != command.get_help_ptr();
    });
    const auto subcommands = ShownCommands(command);
    if (options.empty() && subcommands.empty()) return;
    out << ".RS\n";
    WriteOptions(command, false, out);
    for (const CLI::App* sub : subcommands)
        WriteCommand(*sub, path + " " + sub->get_name(), text, out);
    out << ".RE\n";
}

}  // namespace

std::string RoffText(std::string_view text) {
    std::string roff;
    bool line_start = true;
    for (char c : text) {
        if (line_start && (c == '.' || c == '\'')) roff += "\\&";
        if (c == '\\')
            roff += "\\e";
        else if (c == '-')
            roff += "\\-";
        else
            roff += c;
        line_start = c == '\n';
    }
    return roff;
}

void WriteManualPage(const CLI::App& app, const std::string& name, const std::string& version,
                     std::ostream& out, const ManualPageText& text) {
    out << ".TH " << RoffText(Upper(name)) << " 1 \"\" \"" << RoffText(name + " " + version)
        << "\" \"User Commands\"\n";
    out << ".SH NAME\n" << RoffText(name) << " \\- " << RoffText(Purpose(app, name)) << "\n";
    out << ".SH SYNOPSIS\n\\fB" << RoffText(name)
        << "\\fR [\\fIOPTIONS\\fR] \\fICOMMAND\\fR [\\fIARGUMENTS\\fR]\n";
    if (!app.get_footer().empty()) out << ".SH DESCRIPTION\n" << RoffText(app.get_footer()) << "\n";
    out << ".SH OPTIONS\n";
    WriteOptions(app, true, out);

    const auto commands = ShownCommands(app);
    std::vector<std::string> groups;
    for (const CLI::App* command : commands)
        if (std::find(groups.begin(), groups.end(), command->get_group()) == groups.end())
            groups.push_back(command->get_group());
    for (const std::string& group : groups) {
        // CLI11's default group of subcommands is the program's commands.
        out << ".SH " << RoffText(group == "Subcommands" ? "COMMANDS" : Upper(group)) << "\n";
        for (const CLI::App* command : commands)
            if (command->get_group() == group)
                WriteCommand(*command, command->get_name(), text, out);
    }
    for (const ManualPageText::Section& section : text.sections) {
        out << ".SH " << RoffText(section.title) << "\n";
        const bool examples = section.title == "EXAMPLES";
        for (const ManualPageText::Item& item : section.items) {
            if (examples) {
                out << ".PP\n"
                    << RoffText(item.text) << "\n.PP\n.RS\n.nf\n\\fB" << RoffText(item.tag)
                    << "\\fR\n.fi\n.RE\n";
            } else if (item.tag.empty()) {
                out << ".PP\n" << RoffText(item.text) << "\n";
            } else {
                out << ".TP\n\\fB" << RoffText(item.tag) << "\\fR\n" << RoffText(item.text) << "\n";
            }
        }
    }
}

}  // namespace vidsyn_tool
