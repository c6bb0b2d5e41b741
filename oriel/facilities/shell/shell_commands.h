// The shell facility's commands, with the desktop hand-over injected.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "facilities/shell/open_rule.h"
#include "facilities/shell/program_scope.h"
#include "oriel/expected.h"
#include "oriel/json.h"

namespace oriel {

// Hands an address to the desktop's default handler.
using OpenAddress = std::function<Expected<void>(const std::string& address)>;

struct ShellCommandContext {
  const OpenRule& open_rule;
  const ProgramScope& programs;
  OpenAddress open_address;
};

// open {path}, execute/spawn {program, args?}, kill {pid}, stdin_write {pid, buffer}.
// Nothing when `command` is not one of them.
std::optional<Expected<Json>> run_shell_command(std::string_view command, const Json& args,
                                                const ShellCommandContext& context);

// Runs in every page: a click on a link with target="_blank" to a web, mail or telephone address
// opens it through "plugin:shell|open" instead of navigating.
std::string shell_page_script();

}  // namespace oriel
