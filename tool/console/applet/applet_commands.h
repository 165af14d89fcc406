// The control applet's console commands: each calls the library's VSC functions as the
// applet does and prints what they gave. The command table (tool/command_table.cpp) names
// them with their words and help.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "tool/console/console.h"
#include "tool/reports/geometry_picture.h"

namespace vidsyn_tool {

// applet_commands.cpp
CommandStatus VscCommand(Console& console, CommandWords& words);
CommandStatus StatusCommand(Console& console, CommandWords& words);
CommandStatus CardCommand(Console& console, CommandWords& words);
CommandStatus ModeCommand(Console& console, CommandWords& words);
CommandStatus MonitorCommand(Console& console, CommandWords& words);
CommandStatus ResolutionsCommand(Console& console, CommandWords& words);
CommandStatus DepthsCommand(Console& console, CommandWords& words);
CommandStatus RatesCommand(Console& console, CommandWords& words);
CommandStatus NotifyCommand(Console& console, CommandWords& words);

// adjust_commands.cpp
CommandStatus AdjustCommand(Console& console, CommandWords& words);

// picture_command.cpp
CommandStatus PictureCommand(Console& console, CommandWords& words);
// What `picture` without a mode draws: the current mode's raster, the open adjustment over the
// base timing (or the timing in force); shown, when given, receives the drawn timing. None
// when no mode is set or the active table has no row for it.
std::optional<PictureInput> CurrentModePicture(Console& console,
                                               vidsyn::TimingParams* shown = nullptr);
// One raster's spans and frequencies as `picture --json` gives them.
nlohmann::ordered_json GeometryJson(const RasterGeometry& geometry);

}  // namespace vidsyn_tool
