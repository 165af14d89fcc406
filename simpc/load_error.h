// A problem found while loading a machine folder: which file, which line, what is wrong.
#pragma once

#include <string>
#include <vector>

namespace simpc {

struct LoadError {
    std::string file;  // the file as the user named it (folder + file name)
    int line = 0;      // 1-based; 0 when the problem concerns the whole file
    std::string message;

    // "file:line: message", or "file: message" when no line applies.
    std::string Text() const {
        return line > 0 ? file + ":" + std::to_string(line) + ": " + message
                        : file + ": " + message;
    }
};

using LoadErrors = std::vector<LoadError>;

}  // namespace simpc
