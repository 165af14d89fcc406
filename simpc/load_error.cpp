// Load errors as text, and the limit on how many one file reports.
#include "simpc/load_error.h"

namespace simpc {
namespace {

// Makes load errors fit to print: Text joins file, line and message before Printable escapes the
// result, so odd bytes in a file name are covered too, while LimitErrors shortens one file's run
// of errors in a list.
std::string Printable(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

}  // namespace

std::string LoadError::Text() const {
    const std::string where = line > 0 ? file + ":" + std::to_string(line) : file;
    return Printable(where + ": " + message);
}

// With first = 2 and 25 errors in the list, 23 count: it is cut to 22 and the added error says 3
// more. Run it once per file, since a second run would cut that summary as well.
void LimitErrors(LoadErrors& errors, std::size_t first, const std::string& file) {
    if (first > errors.size() || errors.size() - first <= kMaxErrorsPerFile) return;
    const std::size_t more = errors.size() - first - kMaxErrorsPerFile;
    errors.resize(first + kMaxErrorsPerFile);
    errors.push_back({file, 0, "and " + std::to_string(more) + " more errors"});
}

}  // namespace simpc
