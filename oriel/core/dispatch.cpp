/*
 * Routes a parsed command to its handler. Names with the plugin prefix go to a shell built-in
 * group or, failing that, a registered facility by area name, after an access check; all others go
 * to the application's invoke handler. Every failure ends in a rejection on the responder,
 * including a std::exception thrown by a handler.
 */
#include "core/dispatch.h"

#include <exception>
#include <optional>

namespace oriel::detail {
namespace {

Facility* find_area(std::span<const std::unique_ptr<Facility>> areas, std::string_view name) {
  for (const auto& area : areas) {
    if (area->name() == name) return area.get();
  }
  return nullptr;
}

struct CommandKey {
  std::string_view area;
  std::string_view name;
};

// "plugin:<area>|<name>" without the prefix; nothing when the "|" is missing.
std::optional<CommandKey> split_key(std::string_view key) {
  auto bar = key.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  // plugin:fs|read gives area fs and name read; the split is at the first bar.
  return CommandKey{key.substr(0, bar), key.substr(bar + 1)};
}

bool allowed(const CommandRoutes& routes, const Invocation& call) {
  // With no access check, as when there is no authority, every command reaching this test is
  // refused.
  return routes.may_call && routes.may_call(call.command, call.window_label, call.webview_label,
                                            acl::page_origin_of(call.url));
}

void route_shell_command(const CommandRoutes& routes, AppHandle& app, const Invocation& call,
                         const Responder& reply) {
  auto key = split_key(std::string_view(call.command).substr(kPluginPrefix.size()));
  Facility* builtin = key ? find_area(routes.builtin_groups, key->area) : nullptr;
  // The shell's own groups may exempt internal plumbing (such as fetching a channel's data)
  // from the check; facilities cannot.
  bool exempt = builtin != nullptr && builtin->exempt_from_access_check(key->name);
  if (!exempt && !allowed(routes, call)) {
    reply.reject(acl::not_allowed_message(call.command));
    return;
  }
  // A built-in group shadows a facility with the same area name.
  Facility* target = builtin != nullptr ? builtin
                     : key              ? find_area(routes.facilities, key->area)
                                        : nullptr;
  // key is read only when target is set, which needs a key; a handler returning false also counts
  // as not found.
  if (target == nullptr || !target->handle(app, key->name, call, reply)) {
    reply.reject(command_not_found_message(call.command));
  }
}

}  // namespace

std::string command_not_found_message(std::string_view command) {
  return "command " + std::string(command) + " not found";
}

AccessCheck access_check_of(const acl::RuntimeAuthority* authority) {
  if (authority == nullptr) return {};
  return [authority](std::string_view key, std::string_view window, std::string_view webview,
                     const acl::PageOrigin& origin) {
    return authority->resolve_access(key, window, webview, origin).has_value();
  };
}

void dispatch_command(const CommandRoutes& routes, AppHandle& app, const Invocation& call,
                      const Responder& reply) {
  try {
    if (std::string_view(call.command).starts_with(kPluginPrefix)) {
      route_shell_command(routes, app, call, reply);
    } else if (routes.invoke_handler == nullptr || !routes.invoke_handler(app, call, reply)) {
      reply.reject(command_not_found_message(call.command));
    }
  } catch (const std::exception& error) {
    reply.reject(error.what());
  }
}

}  // namespace oriel::detail
