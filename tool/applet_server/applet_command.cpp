// "vidsyn applet": one library lifetime on the machine, as `run -` starts it, with the control
// applet's page served on a loopback address until Ctrl-C (or SIGTERM), when an adjustment
// still open is ended without storing.
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>

#include "tool/applet_server/applet_server.h"
#include "tool/applet_server/applet_session.h"
#include "tool/base/tool_context.h"
#include "tool/machine/machine_session.h"
#include "vidsyn/vidsyn.h"

extern char** environ;

namespace vidsyn_tool {

namespace {

struct AppletOptions {
    std::string host = "127.0.0.1";
    int port = 0;
    bool no_open = false;
};

// Hands the address to the desktop's opener (xdg-open) when there is a desktop to open it
// on; the address is printed either way.
void OpenInBrowser(const std::string& address) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return;
    char program[] = "xdg-open";
    std::string argument = address;
    char* argv[] = {program, argument.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    if (posix_spawnp(&child, program, &actions, nullptr, argv, environ) == 0) {
        std::thread([child] {
            int status = 0;
            waitpid(child, &status, 0);
        }).detach();
    }
    posix_spawn_file_actions_destroy(&actions);
}

int RunApplet(const ToolOptions& options, const AppletOptions& applet) {
    if (!IsLoopbackAddress(applet.host)) {
        PrintToolError(options, "--host " + applet.host +
                                    " is refused: the applet listens only on 127.0.0.1 or ::1");
        return kExitUsage;
    }
    // The signals that end the applet are taken by one thread, which stops the server; the
    // others never see them.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    // The server's threads take turns at the one lifetime, so they share one heap: a heap
    // per thread would only add memory as more of them happen to serve a step.
    mallopt(M_ARENA_MAX, 1);

    auto machine = MachineSession::Open(options, std::cerr);
    if (!machine) return kExitNotFound;
    DriverResources resources = {};
    resources.mmio_selector = machine->pc().config().mmio_selector;
    VIDSYN(VIDSYN_SET_RESOURCES, 0, &resources);
    AppletSession session(machine->pc(), machine->lib(), options.machine_dir.empty());
    AppletServer server(session);
    const std::string problem = server.Bind(applet.host, applet.port);
    if (!problem.empty()) {
        PrintToolError(options, problem);
        return kExitNotFound;
    }
    const std::string address = server.Address();
    if (options.json)
        std::cout << nlohmann::ordered_json{{"address", address},
                                            {"port", server.port()},
                                            {"machine", machine->folder().string()}}
                         .dump()
                  << std::endl;
    else
        std::cout << "vidsyn applet: the control applet of " << machine->folder().string()
                  << " is at\n  " << address
                  << "\n(only this address with its token gets in; Ctrl-C ends it)" << std::endl;
    if (!applet.no_open) OpenInBrowser(address);
    std::thread waiter([&server, ending] {
        int signal = 0;
        sigwait(&ending, &signal);
        server.Stop();
    });
    server.Serve();
    // Serve ended through a signal, or because listening failed: make sure the waiter ends.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    session.Close();
    return kExitOk;
}

}  // namespace

void DefineAppletCommand(CLI::App& command, ToolOptions& options, int* exit_code) {
    auto applet = std::make_shared<AppletOptions>();
    command.add_option("--host", applet->host,
                       "the loopback address to listen on: 127.0.0.1 (default) or ::1; any "
                       "other is refused");
    command.add_option("--port", applet->port, "the port (default: one the system picks)")
        ->check(CLI::Range(0, 65535));
    command.add_flag("--no-open", applet->no_open,
                     "print the page's address only, do not open it in the browser");
    command.add_flag("--json", options.json, "print the address as one JSON object");
    command.callback([&options, exit_code, applet] { *exit_code = RunApplet(options, *applet); });
}

}  // namespace vidsyn_tool
