// The applet's web server: the page's files and its API on a loopback address, every request
// checked by the RequestGuard first, the API's calls handed to the AppletSession one at a
// time, and an event stream per page that tells it when something changed.
//
// Everything lives under the launch's token: http://127.0.0.1:PORT/TOKEN/ is the page,
//   GET  /TOKEN/ , /TOKEN/applet.js, applet.css, icon.svg     the page's files
//   POST /TOKEN/api/hello {}                                   -> {"page": N, "state": ..}
//   GET  /TOKEN/api/events?page=N                              server-sent events "change"
//   GET  /TOKEN/api/state?page=N                               -> the state
//   POST /TOKEN/api/mode {"page","width","height","bpp"}       set a mode
//   POST /TOKEN/api/begin|undo|redo|reset|store|cancel {"page"}
//   POST /TOKEN/api/step {"page","value":"hpos","steps":-100..100}
//   POST /TOKEN/api/set  {"page","value":"hsize","to":0..65535}
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "tool/applet_server/applet_session.h"
#include "tool/applet_server/request_guard.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace vidsyn_tool {

// The page's folder: the copy installed with the program (share/vidsyn/applet beside its bin
// folder) when there is one, else the one in the source tree it was built from.
std::filesystem::path AppletPageFolder();

class AppletServer {
  public:
    static constexpr std::size_t kMaxBody = 4096;
    static constexpr int kMaxStreams = 8;

    explicit AppletServer(AppletSession& session);
    ~AppletServer();
    AppletServer(const AppletServer&) = delete;
    AppletServer& operator=(const AppletServer&) = delete;

    // Reads the page's files and binds host (a loopback address; anything else is refused)
    // and port (0: one the system picks). -> empty, or why it could not.
    std::string Bind(const std::string& host, int port,
                     const std::filesystem::path& page_folder = AppletPageFolder());
    // Serves until Stop (on another thread), then ends the event streams.
    void Serve();
    // Serves on a thread of its own (for tests); Stop ends it.
    void Start();
    void Stop();

    int port() const { return port_; }
    const std::string& token() const { return token_; }
    // "http://127.0.0.1:PORT/TOKEN/"
    std::string Address() const;

  private:
    void Route(const httplib::Request& request, httplib::Response& response);
    void Api(const std::string& route, const httplib::Request& request,
             httplib::Response& response);
    void Events(std::uint64_t page, httplib::Response& response);

    AppletSession& session_;
    std::unique_ptr<httplib::Server> server_;
    std::unique_ptr<RequestGuard> guard_;
    std::string token_;
    std::string host_;
    int port_ = 0;
    std::string index_html_, applet_js_, applet_css_, icon_svg_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> streams_{0};
    std::thread thread_, sweeper_;
};

}  // namespace vidsyn_tool
