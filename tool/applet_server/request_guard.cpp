// The checks of a request to the applet server, in the order they are made.
#include "tool/applet_server/request_guard.h"

#include <cctype>
#include <fstream>
#include <random>

namespace vidsyn_tool {

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Compares without stopping at the first difference, so that the time taken tells nothing
// about how much of a guessed token was right.
bool SameSecret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
    return difference == 0;
}

// The media type of a Content-Type, without parameters and blanks.
std::string_view MediaType(std::string_view content_type) {
    const std::size_t semicolon = content_type.find(';');
    std::string_view type = content_type.substr(0, semicolon);
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
    while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
    return type;
}

}  // namespace

std::string NewLaunchToken() {
    unsigned char bytes[16] = {};
    std::ifstream random("/dev/urandom", std::ios::binary);
    if (!random.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
        try {
            std::random_device device;
            for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(device());
        } catch (...) {
            return "";
        }
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string token;
    for (unsigned char byte : bytes) {
        token += kDigits[byte >> 4];
        token += kDigits[byte & 15];
    }
    return token;
}

bool IsLoopbackAddress(std::string_view host) {
    return host == "127.0.0.1" || host == "::1";
}

bool RequestGuard::AllowedHost(std::string_view host) const {
    const std::string port = ":" + std::to_string(port_);
    for (const char* name : {"127.0.0.1", "[::1]", "localhost"})
        if (EqualsNoCase(host, std::string(name) + port)) return true;
    return false;
}

GuardAnswer RequestGuard::Check(const GuardFacts& facts) const {
    GuardAnswer answer;
    if (!AllowedHost(facts.host)) {
        answer.status = 421;
        answer.why = "this server answers only to its loopback address and port";
        return answer;
    }
    const std::string prefix = "/" + token_;
    const std::string_view given = facts.path.substr(0, prefix.size());
    if (token_.empty() || !SameSecret(given, prefix) ||
        (facts.path.size() > prefix.size() && facts.path[prefix.size()] != '/')) {
        answer.status = 403;
        answer.why = "not this launch's address";
        return answer;
    }
    if (facts.has_origin) {
        bool own = false;
        for (const char* name : {"http://127.0.0.1", "http://[::1]", "http://localhost"})
            own =
                own || EqualsNoCase(facts.origin, std::string(name) + ":" + std::to_string(port_));
        if (!own) {
            answer.status = 403;
            answer.why = "requests from another site are refused";
            return answer;
        }
    }
    if (!facts.fetch_site.empty() && facts.fetch_site != "same-origin" &&
        facts.fetch_site != "none") {
        answer.status = 403;
        answer.why = "requests from another site are refused";
        return answer;
    }
    answer.route = std::string(facts.path.substr(prefix.size()));
    if (answer.route.empty()) answer.route = "/";
    if (facts.method == "GET") return answer;
    if (facts.method != "POST") {
        answer.status = 405;
        answer.why = "only GET and POST";
        return answer;
    }
    if (!EqualsNoCase(MediaType(facts.content_type), "application/json")) {
        answer.status = 415;
        answer.why = "a request that changes something must be JSON (application/json)";
        return answer;
    }
    return answer;
}

}  // namespace vidsyn_tool
