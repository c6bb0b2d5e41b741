/*
 * Allow-list checks for the shell facility: allow accepts only names held in programs_, and
 * owns_child refuses every pid, naming it in the message.
 */
#include "facilities/shell/program_scope.h"

namespace oriel {

Expected<void> ProgramScope::allow(std::string_view program) const {
  if (programs_.contains(program)) return {};
  return fail("program not allowed on the configured shell scope: " + std::string(program));
}

Expected<void> ProgramScope::owns_child(int64_t pid) const {
  return fail("no child process with pid " + std::to_string(pid) +
              " was started by the shell facility");
}

}  // namespace oriel
