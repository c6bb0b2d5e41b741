// The environment handed to a child: ours with some variables added or replaced.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace solvaren::os::windows {

struct ChildEnvironment {
  // "NAME=value" entries separated by NUL and ended by an empty entry, sorted by name
  // without regard to case, for CREATE_UNICODE_ENVIRONMENT.
  std::wstring block;
  // The child's PATH, searched first for its program.
  std::optional<std::wstring> path;
};

// The calling process's "NAME=value" entries.
std::vector<std::wstring> current_environment();

// `inherited` with each of `extra` added; an inherited variable whose name equals one of them
// without regard to case is dropped.
ChildEnvironment make_child_environment(
    std::vector<std::wstring> inherited,
    const std::vector<std::pair<std::wstring, std::wstring>>& extra);

}  // namespace solvaren::os::windows
