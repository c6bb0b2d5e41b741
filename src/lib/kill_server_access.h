// Who may call `kill_server`: pages in the window "main" that the shell serves itself (the
// packaged pages, as the command bridge tells them) or that come from the local server or the
// development address.
#pragma once

#include <string_view>

#include "oriel/invoke.h"

namespace solvaren {

inline constexpr std::string_view kKillServerRefusal = "Command kill_server not allowed by ACL";

bool may_call_kill_server(const oriel::Invocation& call);

}  // namespace solvaren
