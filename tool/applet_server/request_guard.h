// The applet server's checks of a request before anything reaches the library. The server
// listens on a loopback address only, but any page the user's browser has open can send
// requests there; these checks refuse every request that does not come from the applet's own
// page of this launch:
//   - the Host must be the loopback name and port the server listens on, so that a foreign
//     name resolved to 127.0.0.1 (DNS rebinding) gets nothing;
//   - the path must start with the launch's random token (the page's own address), so that a
//     page that cannot read the address cannot make a request that counts;
//   - an Origin, when the browser sends one, must be the server's own ("null", the origin of
//     sandboxed frames and files, is another site), and a cross-site fetch is refused;
//   - a request that changes something must be a POST of a JSON body (Content-Type
//     application/json), which a plain HTML form cannot send.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vidsyn_tool {

// 32 hexadecimal digits: 128 bits from the system's random source. Empty when none could be
// read.
std::string NewLaunchToken();

// Whether host is an address the server may listen on: "127.0.0.1" or "::1".
bool IsLoopbackAddress(std::string_view host);

struct GuardFacts {
    std::string_view method;  // "GET", "POST", ...
    std::string_view path;    // "/TOKEN/api/state"
    std::string_view host;    // the Host header; empty when there was none
    bool has_origin = false;
    std::string_view origin;        // the Origin header
    std::string_view fetch_site;    // Sec-Fetch-Site; empty when none
    std::string_view content_type;  // Content-Type; empty when none
};

struct GuardAnswer {
    int status = 0;     // 0: let through; else the HTTP status to answer with
    std::string why;    // the refusal, for the answer's body
    std::string route;  // the path after the token ("/", "/api/state")
};

class RequestGuard {
  public:
    RequestGuard(std::string token, int port) : token_(std::move(token)), port_(port) {}
    GuardAnswer Check(const GuardFacts& facts) const;
    const std::string& token() const { return token_; }
    int port() const { return port_; }

  private:
    bool AllowedHost(std::string_view host) const;
    std::string token_;
    int port_;
};

}  // namespace vidsyn_tool
