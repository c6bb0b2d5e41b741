// The "path" group's commands as pure functions of their arguments.
#pragma once

#include <string>
#include <string_view>

#include "commands/base_directory.h"
#include "oriel/expected.h"
#include "oriel/json.h"

namespace oriel {

struct PathCommandContext {
  std::string cwd;  // for `resolve`
  DirectoryEnvironment directories;
};

// Runs one path command; nothing when `command` is not one of them.
std::optional<Expected<Json>> run_path_command(std::string_view command, const Json& args,
                                               const PathCommandContext& context);

}  // namespace oriel
