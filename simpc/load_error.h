// A problem found while loading a machine folder: which file, which line, what is wrong.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace simpc {

// The errors one file reports at most; the rest are counted in one last error.
constexpr std::size_t kMaxErrorsPerFile = 20;

struct LoadError {
    std::string file;  // the file as the user named it (folder + file name)
    int line = 0;      // 1-based; 0 when the problem concerns the whole file
    std::string message;

    // "file:line: message", or "file: message" when no line applies. Bytes that a terminal
    // would not show as text (control bytes, bytes above 0x7E) are written as \xHH.
    std::string Text() const;
};

using LoadErrors = std::vector<LoadError>;

// Keeps the first kMaxErrorsPerFile errors from position first on, and puts one error
// "and N more errors" for file in place of the rest.
void LimitErrors(LoadErrors& errors, std::size_t first, const std::string& file);

}  // namespace simpc
