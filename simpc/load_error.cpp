// Load errors as text, and the limit on how many one file reports.
#include "simpc/load_error.h"

#include "simpc/text_format.h"

namespace simpc {

std::string LoadError::Text() const {
    const std::string where = line > 0 ? file + ":" + std::to_string(line) : file;
    return PrintableText(where + ": " + message);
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
