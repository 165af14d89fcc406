// The update installer on a machine folder of the simulated PC:
//   vidsyn-installer --machine DIR [--module 'A:\INSTALL.EXE'] [--press install|cancel]
// Exit status: 0 when the dialog closed after a successful installation or Cancel, 1 when
// the installation was aborted with a message, 3 when another installer is running on the
// folder, 2 for a bad command line or an unusable machine folder.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <string>

#include "installer/installer_core.h"
#include "installer/machine_system.h"
#include "installer/terminal_ui.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitAborted = 1;
constexpr int kExitUsage = 2;
constexpr int kExitAlreadyRunning = 3;

// Passes everything to the real interface and remembers whether a stop box was shown.
class AbortWatch : public installer::InstallerUi {
  public:
    explicit AbortWatch(installer::InstallerUi& inner) : inner_(inner) {}
    int WaitForButton(const installer::DialogScreen& screen) override {
        return inner_.WaitForButton(screen);
    }
    void CloseDialog() override { inner_.CloseDialog(); }
    void ShowMessage(const installer::MessageScreen& message) override {
        if (message.icon == installer::MessageIcon::kStop) aborted = true;
        inner_.ShowMessage(message);
    }
    bool aborted = false;

  private:
    installer::InstallerUi& inner_;
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "vidsyn-installer - install the new VSYNCTL.DLL on a simulated PC's machine folder"};
    std::string machine_dir;
    std::string module_name = installer::kDefaultModuleName;
    std::string press;
    app.set_version_flag("--version", "vidsyn-installer " VIDSYN_PROJECT_VERSION);
    app.add_option("--machine", machine_dir, "machine folder of the simulated PC")->required();
    app.add_option("--module", module_name,
                   "the installer's own DOS file name; VSYNCTL.DLL is taken from its folder")
        ->capture_default_str();
    app.add_option("--press", press, "answer the dialog without asking")
        ->check(CLI::IsMember({"install", "cancel"}));
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "vidsyn-installer: " << e.what() << "\n";
        return kExitUsage;
    }

    std::unique_ptr<installer::InstallerUi> ui;
    if (press.empty())
        ui = std::make_unique<installer::TerminalUi>(STDIN_FILENO, stdout);
    else
        ui = std::make_unique<installer::ScriptedUi>(press == "install" ? installer::IDOK
                                                                        : installer::IDCANCEL);
    AbortWatch watch(*ui);
    std::string error;
    auto system = installer::MachineSystem::Open(machine_dir, module_name, watch, error);
    if (!system) {
        std::cerr << "vidsyn-installer: " << error << "\n";
        return kExitUsage;
    }
    int result = installer::WINMAIN(*system, system->Instance(), system->PreviousInstance(), "", 1);
    if (result == 0) {
        std::cerr << "installer: another installer is running on this machine folder\n";
        return kExitAlreadyRunning;
    }
    return watch.aborted ? kExitAborted : kExitDone;
}
