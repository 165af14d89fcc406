// The applet's web server on cpp-httplib.
#include "tool/applet_server/applet_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace vidsyn_tool {

namespace fs = std::filesystem;

namespace {

constexpr const char* kValueNames[] = {"hsize", "vsize", "hpos", "vpos"};

// The headers of every answer: the page may load only its own files and be framed by no one;
// no answer allows another origin to read it (there are no CORS headers at all).
httplib::Headers SafetyHeaders() {
    return {{"Content-Security-Policy",
             "default-src 'self'; img-src 'self'; frame-ancestors 'none'; base-uri 'none'; "
             "form-action 'none'"},
            {"X-Content-Type-Options", "nosniff"},
            {"X-Frame-Options", "DENY"},
            {"Referrer-Policy", "no-referrer"},
            {"Cache-Control", "no-store"}};
}

bool ReadFile(const fs::path& path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream content;
    content << file.rdbuf();
    text = content.str();
    return static_cast<bool>(file) || file.eof();
}

void Answer(httplib::Response& response, int status, const nlohmann::ordered_json& body) {
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

void Refuse(httplib::Response& response, int status, const std::string& why) {
    Answer(response, status, {{"ok", false}, {"error", why}});
}

// A whole number of the body within [low, high]; false when it is missing or is not one.
bool TakeInteger(const nlohmann::json& body, const char* key, long low, long high, long& value) {
    const auto it = body.find(key);
    if (it == body.end() || !it->is_number_integer()) return false;
    const long long number = it->get<long long>();
    if (number < low || number > high) return false;
    value = static_cast<long>(number);
    return true;
}

}  // namespace

fs::path AppletPageFolder() {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path installed = program.parent_path() / VIDSYN_INSTALLED_APPLET_PAGE;
        if (fs::is_regular_file(installed / "index.html", ec)) return installed.lexically_normal();
    }
    return VIDSYN_APPLET_PAGE;
}

AppletServer::AppletServer(AppletSession& session)
    : session_(session), server_(std::make_unique<httplib::Server>()) {}

AppletServer::~AppletServer() {
    Stop();
}

std::string AppletServer::Bind(const std::string& host, int port, const fs::path& page_folder) {
    if (!IsLoopbackAddress(host))
        return "--host " + host + " is refused: the applet listens only on 127.0.0.1 or ::1";
    if (port < 0 || port > 65535) return "--port " + std::to_string(port) + " is no port";
    if (!ReadFile(page_folder / "index.html", index_html_) ||
        !ReadFile(page_folder / "applet.js", applet_js_) ||
        !ReadFile(page_folder / "applet.css", applet_css_) ||
        !ReadFile(page_folder / "icon.svg", icon_svg_))
        return "cannot read the page's files in " + page_folder.string();
    token_ = NewLaunchToken();
    if (token_.empty()) return "cannot read a random token from the system";
    host_ = host;
    httplib::Server& server = *server_;
    // Each open page holds a thread with its event stream, so there are threads for the
    // streams and for the requests beside them.
    server.new_task_queue = [] {
        return new httplib::ThreadPool(static_cast<std::size_t>(kMaxStreams) + 4);
    };
    // The listening socket is this server's alone: without SO_REUSEPORT, which the library
    // sets by default, another program could bind the same port beside it and take its
    // connections (and a port in use would seem free).
    server.set_socket_options([](int socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Answers go out at once: a step waits for nothing but the library.
    server.set_tcp_nodelay(true);
    server.set_payload_max_length(kMaxBody);
    server.set_read_timeout(5, 0);
    server.set_write_timeout(5, 0);
    // A connection serves at most a hundred calls: what the HTTP library keeps for a
    // connection (some tens of bytes a call) goes when the connection does.
    server.set_keep_alive_max_count(100);
    server.set_default_headers(SafetyHeaders());
    auto route = [this](const httplib::Request& request, httplib::Response& response) {
        Route(request, response);
    };
    server.Get(".*", route);
    server.Post(".*", route);
    server.Put(".*", route);
    server.Patch(".*", route);
    server.Delete(".*", route);
    server.Options(".*", route);
    if (port == 0) {
        port_ = server.bind_to_any_port(host);
        if (port_ <= 0) return "cannot listen on " + host + " (no free port)";
    } else {
        if (!server.bind_to_port(host, port))
            return "cannot listen on " + host + " port " + std::to_string(port) +
                   " (in use, or not allowed)";
        port_ = port;
    }
    guard_ = std::make_unique<RequestGuard>(token_, port_);
    return "";
}

std::string AppletServer::Address() const {
    const std::string host = host_ == "::1" ? "[::1]" : host_;
    return "http://" + host + ":" + std::to_string(port_) + "/" + token_ + "/";
}

void AppletServer::Serve() {
    sweeper_ = std::thread([this] {
        while (!stopping_) {
            session_.Sweep(AppletSession::Clock::now());
            for (int i = 0; i < 10 && !stopping_; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    server_->listen_after_bind();
    stopping_ = true;
    sweeper_.join();
}

void AppletServer::Start() {
    thread_ = std::thread([this] { Serve(); });
    // Requests wait in the listening socket's queue until the server takes them, but a stop
    // before it runs would be lost: wait for it to run.
    for (int i = 0; i < 500 && !server_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void AppletServer::Stop() {
    stopping_ = true;
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

void AppletServer::Route(const httplib::Request& request, httplib::Response& response) {
    GuardFacts facts;
    facts.method = request.method;
    facts.path = request.path;
    const std::string host = request.get_header_value("Host");
    const std::string origin = request.get_header_value("Origin");
    const std::string fetch_site = request.get_header_value("Sec-Fetch-Site");
    const std::string content_type = request.get_header_value("Content-Type");
    facts.host = host;
    facts.has_origin = request.has_header("Origin");
    facts.origin = origin;
    facts.fetch_site = fetch_site;
    facts.content_type = content_type;
    const GuardAnswer guard = guard_->Check(facts);
    if (guard.status != 0) return Refuse(response, guard.status, guard.why);
    const std::string& route = guard.route;
    if (request.method == "GET" && route == "/")
        return response.set_content(index_html_, "text/html; charset=utf-8");
    if (request.method == "GET" && route == "/applet.js")
        return response.set_content(applet_js_, "text/javascript; charset=utf-8");
    if (request.method == "GET" && route == "/applet.css")
        return response.set_content(applet_css_, "text/css; charset=utf-8");
    if (request.method == "GET" && route == "/icon.svg")
        return response.set_content(icon_svg_, "image/svg+xml");
    if (route.rfind("/api/", 0) == 0) return Api(route.substr(5), request, response);
    Refuse(response, 404, "no such page");
}

void AppletServer::Api(const std::string& route, const httplib::Request& request,
                       httplib::Response& response) {
    if (request.method == "GET") {
        std::uint64_t page = 0;
        if (request.has_param("page")) {
            const std::string text = request.get_param_value("page");
            if (text.empty() || text.size() > 12 ||
                text.find_first_not_of("0123456789") != std::string::npos)
                return Refuse(response, 400, "page: a page number");
            page = std::stoull(text);
        }
        if (route == "state") return Answer(response, 200, session_.State(page));
        if (route == "events") {
            if (!session_.KnownPage(page)) return Refuse(response, 404, "this page is not known");
            return Events(page, response);
        }
        return Refuse(response, 404, "no such call");
    }
    const nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return Refuse(response, 400, "the body must be a JSON object");
    if (route == "hello") {
        const std::uint64_t page = session_.OpenPage();
        if (page == 0) return Refuse(response, 503, "too many pages are open");
        return Answer(response, 200, {{"page", page}, {"state", session_.State(page)}});
    }
    long page = 0;
    if (!TakeInteger(body, "page", 1, 1L << 40, page))
        return Refuse(response, 400, "page: the number hello gave");
    AppletRequest call;
    call.page = static_cast<std::uint64_t>(page);
    call.action = route;
    if (route == "mode") {
        long width = 0, height = 0, bpp = 0;
        if (!TakeInteger(body, "width", 1, 0xFFFF, width) ||
            !TakeInteger(body, "height", 1, 0xFFFF, height) ||
            !TakeInteger(body, "bpp", 1, 0xFFFF, bpp))
            return Refuse(response, 400, "width, height, bpp: whole numbers 1 to 65535");
        call.width = static_cast<std::uint16_t>(width);
        call.height = static_cast<std::uint16_t>(height);
        call.bpp = static_cast<std::uint16_t>(bpp);
    } else if (route == "step" || route == "set") {
        const auto value = body.find("value");
        int index = -1;
        if (value != body.end() && value->is_string())
            for (int i = 0; i < 4; ++i)
                if (value->get<std::string>() == kValueNames[i]) index = i;
        if (index < 0) return Refuse(response, 400, "value: one of hsize, vsize, hpos, vpos");
        call.value = static_cast<GeometryValue>(index);
        long number = 0;
        if (route == "step") {
            if (!TakeInteger(body, "steps", -100, 100, number) || number == 0)
                return Refuse(response, 400, "steps: a whole number -100 to 100, not 0");
            call.steps = static_cast<int>(number);
        } else {
            if (!TakeInteger(body, "to", 0, 0xFFFF, number))
                return Refuse(response, 400, "to: a whole number 0 to 65535");
            call.to = static_cast<std::uint32_t>(number);
        }
    } else if (route != "begin" && route != "undo" && route != "redo" && route != "reset" &&
               route != "store" && route != "cancel") {
        return Refuse(response, 404, "no such call");
    }
    const nlohmann::ordered_json reply = session_.Handle(call);
    Answer(response, 200, reply);
}

void AppletServer::Events(std::uint64_t page, httplib::Response& response) {
    if (++streams_ > kMaxStreams) {
        --streams_;
        return Refuse(response, 503, "too many event streams are open");
    }
    session_.StreamOpened(page);
    auto seen = std::make_shared<std::uint64_t>(session_.changes());
    auto first = std::make_shared<bool>(true);
    response.set_header("X-Accel-Buffering", "no");
    response.set_chunked_content_provider(
        "text/event-stream",
        [this, page, seen, first](std::size_t, httplib::DataSink& sink) {
            if (stopping_) {
                sink.done();
                return true;
            }
            std::string text;
            if (*first) {
                *first = false;
                text =
                    "retry: 1000\nevent: hello\ndata: {\"page\":" + std::to_string(page) + "}\n\n";
            } else {
                std::string kind;
                const std::uint64_t now =
                    session_.WaitForChange(*seen, std::chrono::milliseconds(1000), &kind);
                if (now != *seen) {
                    *seen = now;
                    text = "event: change\ndata: " +
                           nlohmann::ordered_json{{"changes", now}, {"kind", kind}}.dump() + "\n\n";
                } else {
                    text = ": still here\n\n";  // finds a stream whose page has gone
                }
            }
            return sink.write(text.data(), text.size());
        },
        [this, page](bool) {
            session_.StreamEnded(page);
            --streams_;
        });
}

}  // namespace vidsyn_tool
