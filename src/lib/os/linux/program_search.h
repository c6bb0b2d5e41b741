// Finds the program file for a start: a name with a slash is used as given, a bare name is
// looked up in the PATH of the child's environment.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace solvaren::os {

// The value of `name` in an environment of "NAME=value" entries (names compare exactly).
std::optional<std::string> find_env(const std::vector<std::string>& environment,
                                    std::string_view name);

// The executable file that `program` names, or nothing ("program not found").
std::optional<std::filesystem::path> find_program(const std::filesystem::path& program,
                                                  const std::vector<std::string>& environment);

}  // namespace solvaren::os
