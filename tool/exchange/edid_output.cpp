// The EDID file's content written safely, and the recipe told.
#include "tool/exchange/edid_output.h"

#include <iostream>

#include "tool/base/output_file.h"

namespace vidsyn_tool {

int WriteEdidFile(const ToolOptions& options, const std::string& command,
                  const std::vector<std::uint8_t>& edid, EdidFileFormat format,
                  const std::string& file) {
    const std::string content = EdidFileContent(edid, format);
    // A file that is already there is either kept or replaced whole, never left half written;
    // standard output takes the bytes as they are.
    std::string failure;
    if (!PublishOutputFile(file, content, failure)) {
        PrintToolError(options, command + ": " + failure);
        return kExitNotFound;
    }
    if (file == "-") {
        if (format != EdidFileFormat::kBinary) std::cerr << EdidOverrideRecipe(edid, format, file);
    } else if (!options.json) {
        std::cout << file << ": " << EdidOverrideRecipe(edid, format, file);
    }
    return kExitOk;
}

}  // namespace vidsyn_tool
