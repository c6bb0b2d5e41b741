// Routing of one page command: shell and facility commands behind the access check, the
// application's own commands straight to its handler.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "oriel/acl.h"
#include "oriel/app.h"
#include "oriel/facility.h"
#include "oriel/invoke.h"

namespace oriel::detail {

inline constexpr std::string_view kPluginPrefix = "plugin:";

// Whether the calling page may use a shell or facility command: (key, window label, webview
// label, page origin).
using AccessCheck = std::function<bool(std::string_view, std::string_view, std::string_view,
                                       const acl::PageOrigin&)>;

// The runtime authority's check; refuses everything without an authority.
AccessCheck access_check_of(const acl::RuntimeAuthority* authority);

struct CommandRoutes {
  AccessCheck may_call;  // empty refuses every shell command
  std::span<const std::unique_ptr<Facility>> builtin_groups;
  std::span<const std::unique_ptr<Facility>> facilities;
  InvokeHandler invoke_handler = nullptr;
};

// Routes `call` and answers it through `reply` (now, or later from a handler). Never throws.
void dispatch_command(const CommandRoutes& routes, AppHandle& app, const Invocation& call,
                      const Responder& reply);

std::string command_not_found_message(std::string_view command);

}  // namespace oriel::detail
