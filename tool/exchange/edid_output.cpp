// The EDID file's content written safely, and the recipe told.
#include "tool/exchange/edid_output.h"

#include <iostream>

#include "tool/exchange/machine_folder_write.h"

namespace vidsyn_tool {

int WriteEdidFile(const ToolOptions& options, const std::string& command,
                  const std::vector<std::uint8_t>& edid, EdidFileFormat format,
                  const std::string& file) {
    const std::string content = EdidFileContent(edid, format);
    if (file == "-") {
        std::cout << content << std::flush;
        if (format != EdidFileFormat::kBinary) std::cerr << EdidOverrideRecipe(edid, format, file);
        return std::cout ? kExitOk : kExitNotFound;
    }
    // A file that is already there is either kept or replaced whole, never left half written.
    std::string failure;
    if (ReplaceFileContent(file, content, failure) == Replacement::kUnchanged) {
        PrintToolError(options, command + ": " + failure);
        return kExitNotFound;
    }
    if (!options.json) std::cout << file << ": " << EdidOverrideRecipe(edid, format, file);
    return kExitOk;
}

}  // namespace vidsyn_tool
