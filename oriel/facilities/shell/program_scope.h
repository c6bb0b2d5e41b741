// The programs the shell facility may run (execute, spawn) and the children it started (kill,
// stdin_write). This program configures none, so every request is refused.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "oriel/expected.h"

namespace oriel {

class ProgramScope {
 public:
  ProgramScope() = default;

  // "program not allowed on the configured shell scope: <name>" unless the name is listed.
  Expected<void> allow(std::string_view program) const;
  // Only children the facility started may be killed or written to; it started none.
  Expected<void> owns_child(int64_t pid) const;

 private:
  std::set<std::string, std::less<>> programs_;
};

}  // namespace oriel
