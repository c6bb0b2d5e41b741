// Placeholder until the built-in command groups land.
#include "oriel/builtin_commands.h"

namespace oriel {
std::vector<std::unique_ptr<Facility>> make_builtin_command_groups() { return {}; }
}  // namespace oriel
