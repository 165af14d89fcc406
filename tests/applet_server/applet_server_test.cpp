// The applet server as a page of another origin, a rebinding name, a cross-site form or a
// guessing program meets it: raw HTTP requests on a loopback port the system picks, against
// a server on a copy of the example machine; and the session's sharing of one adjustment
// among pages, down to the ADJUST.INI the console writes for the same steps.
#include "tool/applet_server/applet_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "tests/support/example_machine.h"
#include "tests/support/tool_run.h"
#include "tool/applet_server/applet_session.h"
#include "tool/base/tool_context.h"
#include "tool/machine/machine_session.h"
#include "vidsyn/vidsyn.h"

namespace vidsyn_tool {
namespace {

struct HttpReply {
    int status = 0;
    std::string head;  // status line and headers
    std::string body;
};

// Sends one raw request and reads the answer up to the end of the connection.
HttpReply Send(int port, const std::string& request) {
    HttpReply reply;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout = {5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return reply;
    }
    std::size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t n = write(fd, request.data() + sent, request.size() - sent);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    close(fd);
    const std::size_t end = text.find("\r\n\r\n");
    reply.head = text.substr(0, end);
    reply.body = end == std::string::npos ? "" : text.substr(end + 4);
    if (text.rfind("HTTP/1.1 ", 0) == 0) reply.status = std::stoi(text.substr(9, 3));
    return reply;
}

class AppletServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ToolOptions options;
        options.machine_dir = machine_.path().string();
        std::ostringstream errors;
        machine_session_ = MachineSession::Open(options, errors);
        ASSERT_TRUE(machine_session_) << errors.str();
        DriverResources resources = {};
        resources.mmio_selector = machine_session_->pc().config().mmio_selector;
        VIDSYN(VIDSYN_SET_RESOURCES, 0, &resources);
        session_ =
            std::make_unique<AppletSession>(machine_session_->pc(), machine_session_->lib(), false);
        server_ = std::make_unique<AppletServer>(*session_);
        ASSERT_EQ(server_->Bind("127.0.0.1", 0), "");
        server_->Start();
        host_ = "127.0.0.1:" + std::to_string(server_->port());
    }
    void TearDown() override {
        if (server_) server_->Stop();
    }

    // A request as the applet's own page makes it, with the given headers changed.
    std::string Request(const std::string& method, const std::string& route,
                        const std::string& body = "", const std::string& headers = "",
                        const std::string& content_type = "application/json") {
        std::string text = method + " /" + server_->token() + route + " HTTP/1.1\r\n";
        if (headers.find("Host:") == std::string::npos) text += "Host: " + host_ + "\r\n";
        text += headers;
        if (method == "POST" && !content_type.empty())
            text += "Content-Type: " + content_type + "\r\n";
        if (method != "GET" && method != "OPTIONS")
            text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        return text + "Connection: close\r\n\r\n" + body;
    }

    nlohmann::json Post(const std::string& route, nlohmann::json body) {
        const HttpReply reply = Send(server_->port(), Request("POST", route, body.dump()));
        EXPECT_EQ(reply.status, 200) << reply.head << reply.body;
        return nlohmann::json::parse(reply.body, nullptr, false);
    }

    std::uint64_t NewPage() {
        const std::uint64_t page = Post("/api/hello", nlohmann::json::object())["page"];
        session_->StreamOpened(page);  // as its event stream does
        return page;
    }

    std::string AdjustIni() const { return machine_.ReadProfile("ADJUST.INI"); }

    vidsyn_test::ExampleMachine machine_;
    std::unique_ptr<MachineSession> machine_session_;
    std::unique_ptr<AppletSession> session_;
    std::unique_ptr<AppletServer> server_;
    std::string host_;
};

// Every request that does not come from this launch's page is refused before the library
// sees it: each one below would set a mode if it got through.
TEST_F(AppletServerTest, RefusesEveryRequestNotFromItsOwnPage) {
    const std::uint64_t page = NewPage();
    const std::string mode =
        nlohmann::json{{"page", page}, {"width", 640}, {"height", 480}, {"bpp", 8}}.dump();
    const std::string port = std::to_string(server_->port());
    const std::string token = server_->token();
    auto raw = [&](const std::string& path, const std::string& headers) {
        return "POST " + path + " HTTP/1.1\r\n" + headers +
               "Content-Type: application/json\r\nContent-Length: " + std::to_string(mode.size()) +
               "\r\nConnection: close\r\n\r\n" + mode;
    };
    const std::string host = "Host: " + host_ + "\r\n";
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    const std::string big(AppletServer::kMaxBody + 1, ' ');
    const Case cases[] = {
        {"no token", raw("/api/mode", host), 403},
        {"a wrong token", raw("/0123456789abcdef0123456789abcdef/api/mode", host), 403},
        {"the token with more after it", raw("/" + token + "0/api/mode", host), 403},
        {"the token cut short", raw("/" + token.substr(0, 31) + "/api/mode", host), 403},
        {"a rebinding name (DNS rebinding)",
         raw("/" + token + "/api/mode", "Host: attacker.example:" + port + "\r\n"), 421},
        {"the loopback name with another port",
         raw("/" + token + "/api/mode", "Host: 127.0.0.1:1\r\n"), 421},
        {"no Host at all", raw("/" + token + "/api/mode", ""), 421},
        {"an Origin of another site",
         Request("POST", "/api/mode", mode, "Origin: http://attacker.example\r\n"), 403},
        {"the null Origin (a sandboxed frame or a file)",
         Request("POST", "/api/mode", mode, "Origin: null\r\n"), 403},
        {"the loopback Origin of another port",
         Request("POST", "/api/mode", mode, "Origin: http://127.0.0.1:1\r\n"), 403},
        {"a cross-site fetch the browser marks",
         Request("POST", "/api/mode", mode, "Sec-Fetch-Site: cross-site\r\n"), 403},
        {"a cross-site form (urlencoded)",
         Request("POST", "/api/mode", "page=1&width=640&height=480&bpp=8", "",
                 "application/x-www-form-urlencoded"),
         415},
        {"JSON sent as text/plain (no preflight)",
         Request("POST", "/api/mode", mode, "", "text/plain"), 415},
        {"a POST without a Content-Type", Request("POST", "/api/mode", mode, "", ""), 415},
        {"a body that is not JSON", Request("POST", "/api/mode", "width=640"), 400},
        {"a JSON body that is not an object", Request("POST", "/api/mode", "[640,480,8]"), 400},
        {"a body over the limit", Request("POST", "/api/mode", mode + big), 413},
        {"a PUT", Request("PUT", "/api/mode", mode), 405},
        {"a CORS preflight",
         Request("OPTIONS", "/api/mode", "",
                 "Origin: http://attacker.example\r\nAccess-Control-Request-Method: POST\r\n"),
         403},
        {"a path out of the page's folder", Request("GET", "/../../etc/passwd"), 404},
    };
    for (const Case& c : cases) {
        const HttpReply reply = Send(server_->port(), c.request);
        EXPECT_EQ(reply.status, c.status) << c.what << "\n" << reply.head << "\n" << reply.body;
        EXPECT_EQ(reply.head.find("Access-Control-"), std::string::npos) << c.what;
    }
    EXPECT_EQ(machine_session_->lib().current_mode.width, 0) << "a refused request set a mode";
    // The same request from the page itself sets it.
    EXPECT_EQ(Send(server_->port(), Request("POST", "/api/mode", mode)).status, 200);
    EXPECT_EQ(machine_session_->lib().current_mode.width, 640);
}

// The page's own requests get through, with every name of the loopback address, and each
// answer carries the policy that keeps the page to its own files.
TEST_F(AppletServerTest, ServesItsPageWithTheSafetyHeaders) {
    const std::string port = std::to_string(server_->port());
    for (const std::string& host : {"127.0.0.1:" + port, "[::1]:" + port, "localhost:" + port}) {
        const HttpReply page =
            Send(server_->port(), Request("GET", "/", "",
                                          "Host: " + host + "\r\nOrigin: http://" + host +
                                              "\r\nSec-Fetch-Site: same-origin\r\n"));
        ASSERT_EQ(page.status, 200) << host << page.head;
        EXPECT_NE(page.body.find("<script src=\"applet.js\""), std::string::npos);
        EXPECT_NE(page.head.find("Content-Security-Policy: default-src 'self'"), std::string::npos);
        EXPECT_NE(page.head.find("X-Content-Type-Options: nosniff"), std::string::npos);
        EXPECT_NE(page.head.find("X-Frame-Options: DENY"), std::string::npos);
        EXPECT_EQ(page.head.find("Access-Control-"), std::string::npos);
    }
    for (const char* file : {"/applet.js", "/applet.css", "/icon.svg"})
        EXPECT_EQ(Send(server_->port(), Request("GET", file)).status, 200) << file;
    // The page loads nothing from elsewhere and runs no inline script.
    const std::string html = Send(server_->port(), Request("GET", "/")).body;
    EXPECT_EQ(html.find("http"), std::string::npos);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    // No inline event handler (" onclick=" and the like).
    for (std::size_t at = html.find(" on"); at != std::string::npos;
         at = html.find(" on", at + 1)) {
        std::size_t end = at + 3;
        while (end < html.size() && std::isalpha(static_cast<unsigned char>(html[end]))) ++end;
        EXPECT_FALSE(end > at + 3 && end < html.size() && html[end] == '=')
            << html.substr(at, end - at + 1);
    }
}

TEST_F(AppletServerTest, ListensOnLoopbackOnlyWithAFreshTokenPerLaunch) {
    AppletServer other(*session_);
    for (const char* host : {"0.0.0.0", "::", "192.168.1.1", "localhost", "127.0.0.2", ""})
        EXPECT_NE(other.Bind(host, 0).find("refused"), std::string::npos) << host;
    // A port in use is an error, never a bind somewhere else.
    EXPECT_NE(other.Bind("127.0.0.1", server_->port()).find("cannot listen"), std::string::npos);
    AppletServer second(*session_);
    ASSERT_EQ(second.Bind("127.0.0.1", 0), "");
    EXPECT_EQ(second.token().size(), 32u);
    EXPECT_EQ(second.token().find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(second.token(), server_->token());
    EXPECT_NE(second.Address().find("http://127.0.0.1:"), std::string::npos);
}

// Values are checked before they become console words, and the words never come from the
// page: a value that is no number, out of range or of another type is refused.
TEST_F(AppletServerTest, RefusesValuesOutOfShape) {
    const std::uint64_t page = NewPage();
    Post("/api/mode", {{"page", page}, {"width", 640}, {"height", 480}, {"bpp", 8}});
    Post("/api/begin", {{"page", page}});
    struct Case {
        const char* route;
        nlohmann::json body;
    };
    const Case cases[] = {
        {"/api/mode", {{"page", page}, {"width", 0}, {"height", 480}, {"bpp", 8}}},
        {"/api/mode", {{"page", page}, {"width", 70000}, {"height", 480}, {"bpp", 8}}},
        {"/api/mode", {{"page", page}, {"width", "640"}, {"height", 480}, {"bpp", 8}}},
        {"/api/mode", {{"page", page}, {"width", 640.5}, {"height", 480}, {"bpp", 8}}},
        {"/api/step", {{"page", page}, {"value", "hpos"}, {"steps", 0}}},
        {"/api/step", {{"page", page}, {"value", "hpos"}, {"steps", 101}}},
        {"/api/step", {{"page", page}, {"value", "hpos 5 + set 800x600x8"}, {"steps", 1}}},
        {"/api/set", {{"page", page}, {"value", "hsize"}, {"to", -1}}},
        {"/api/set", {{"page", page}, {"value", "hsize"}, {"to", 65536}}},
        {"/api/begin", {{"page", "1"}}},
        {"/api/begin", nlohmann::json::object()},
        {"/api/run", {{"page", page}, {"command", "trace"}}},
    };
    const std::string before = session_->State(page)["commands"].dump();
    for (const Case& c : cases) {
        const HttpReply reply = Send(server_->port(), Request("POST", c.route, c.body.dump()));
        EXPECT_TRUE(reply.status == 400 || reply.status == 404)
            << c.route << " " << c.body.dump() << " -> " << reply.status;
    }
    EXPECT_EQ(session_->State(page)["commands"].dump(), before) << "a refused value ran";
}

// One page holds the adjustment: another page's steps are refused until the holder stores,
// cancels or goes away (its event stream gone for the grace time).
TEST_F(AppletServerTest, OnePageHoldsTheAdjustmentUntilItGoes) {
    const std::uint64_t a = NewPage(), b = NewPage();
    Post("/api/mode", {{"page", a}, {"width", 640}, {"height", 480}, {"bpp", 8}});
    ASSERT_TRUE(Post("/api/begin", {{"page", a}})["ok"]);
    const nlohmann::json refused =
        Post("/api/step", {{"page", b}, {"value", "hpos"}, {"steps", 1}});
    EXPECT_FALSE(refused["ok"]);
    EXPECT_NE(refused["error"].get<std::string>().find("another page holds"), std::string::npos);
    EXPECT_FALSE(Post("/api/begin", {{"page", b}})["ok"]);
    EXPECT_TRUE(Post("/api/step", {{"page", a}, {"value", "hpos"}, {"steps", 1}})["ok"]);

    // The holder's stream ends; within the grace time it still holds, after it the
    // adjustment is ended without a store and another page may open one.
    session_->StreamEnded(a);
    const auto now = AppletSession::Clock::now();
    session_->Sweep(now + std::chrono::seconds(1));
    EXPECT_TRUE(machine_session_->lib().adjust_active);
    session_->Sweep(now + AppletSession::kPageGrace + std::chrono::seconds(1));
    EXPECT_FALSE(machine_session_->lib().adjust_active);
    EXPECT_EQ(AdjustIni(), "<missing>");
    EXPECT_FALSE(Post("/api/step", {{"page", a}, {"value", "hpos"}, {"steps", 1}})["ok"]);
    EXPECT_TRUE(Post("/api/begin", {{"page", b}})["ok"]);
}

// A mode set by one page reaches the others through the library's notification.
TEST_F(AppletServerTest, AModeSetIsNotifiedToThePages) {
    const std::uint64_t a = NewPage();
    const std::uint64_t seen = session_->changes();
    Post("/api/mode", {{"page", a}, {"width", 800}, {"height", 600}, {"bpp", 16}});
    std::string kind;
    bool notified = false;
    for (std::uint64_t at = seen; !notified;) {
        const std::uint64_t now = session_->WaitForChange(at, std::chrono::milliseconds(0), &kind);
        if (now == at) break;
        at = now;
        notified = kind == "mode" || notified;
    }
    // The page's answer came after the mode-set message was posted to the session's window.
    const auto& posted = machine_session_->pc().posted_messages();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back().window, kAppletWindow);
    EXPECT_EQ(posted.back().message, kAppletMessage);
    const nlohmann::json state = session_->State(a);
    EXPECT_EQ(state["current"]["width"], 800);
    EXPECT_EQ(state["current"]["bpp"], 16);
}

// Steps, a refusal, undo and redo, then a store: ADJUST.INI holds what the console writes
// when it runs the same commands on a copy of the machine, and undoing every step comes back
// to exactly where the adjustment began.
TEST_F(AppletServerTest, StoresWhatTheConsoleStoresForTheSameSteps) {
    vidsyn_test::ExampleMachine copy;
    const std::uint64_t a = NewPage();
    Post("/api/mode", {{"page", a}, {"width", 640}, {"height", 480}, {"bpp", 8}});
    const nlohmann::json begun = Post("/api/begin", {{"page", a}});
    const nlohmann::json start = begun["state"]["adjust"]["values"];
    const std::string start_picture = begun["state"]["picture"]["timing_ini"];
    for (const auto& [value, steps] : {std::pair{"hpos", 3}, {"vsize", 2}, {"hsize", -4}})
        ASSERT_TRUE(Post("/api/step", {{"page", a}, {"value", value}, {"steps", steps}})["ok"]);
    const nlohmann::json refused =
        Post("/api/step", {{"page", a}, {"value", "hsize"}, {"steps", 100}});
    EXPECT_FALSE(refused["ok"]);
    EXPECT_NE(refused["error"].get<std::string>().find("frequency limits"), std::string::npos);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Post("/api/undo", {{"page", a}})["ok"]);
    const nlohmann::json undone = session_->State(a);
    EXPECT_EQ(undone["adjust"]["values"], start);
    EXPECT_EQ(undone["picture"]["timing_ini"], start_picture);
    EXPECT_FALSE(Post("/api/undo", {{"page", a}})["ok"]);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(Post("/api/redo", {{"page", a}})["ok"]);
    ASSERT_TRUE(Post("/api/set", {{"page", a}, {"value", "vpos"}, {"to", 40}})["ok"]);
    const nlohmann::json stored = Post("/api/store", {{"page", a}});
    ASSERT_TRUE(stored["ok"]) << stored.dump();
    EXPECT_FALSE(machine_session_->lib().adjust_active);
    const std::string written = AdjustIni();
    ASSERT_NE(written, "<missing>");

    std::string script;
    for (const auto& command : stored["state"]["commands"])
        script += command.get<std::string>() + "\n";
    const vidsyn_test::ToolRun run = vidsyn_test::RunVidsyn(copy.Option() + "run -", script);
    // The refused step is refused there too (exit status 1), and nothing else fails.
    ASSERT_EQ(run.status, 1) << script << run.out << run.err;
    EXPECT_EQ(copy.ReadProfile("ADJUST.INI"), written) << script;
}

}  // namespace
}  // namespace vidsyn_tool
