#include "commands/command_group.h"

#include <exception>

namespace oriel {

void answer(const Responder& reply, Expected<Json> result) {
  if (result) {
    reply.resolve(std::move(result).value());
  } else {
    reply.reject(Json(result.error()));
  }
}

bool CommandGroup::handle(AppHandle& app, std::string_view command, const Invocation& call,
                          const Responder& reply) {
  auto it = commands_.find(command);
  if (it == commands_.end()) return false;
  // A command must never take the shell down: anything unexpected becomes the page's error.
  try {
    answer(reply, it->second(app, call));
  } catch (const std::exception& error) {
    reply.reject(
        Json(std::string("command `") + std::string(command) + "` failed: " + error.what()));
  }
  return true;
}

}  // namespace oriel
