// The command handler that knows `kill_server`, and the run-event callback that stops the
// server when the application exits.
#include "lib/hooks.h"

#include "lib/kill_server_access.h"
#include "lib/server_process.h"
#include "oriel/panic.h"

namespace solvaren {

// Returns false only for commands other than kill_server, leaving them to other handlers. For
// kill_server it always answers and returns true, whether it refuses, lacks the state or stops the
// server.
bool invoke_handler(oriel::AppHandle& app, const oriel::Invocation& call,
                    const oriel::Responder& reply) {
  if (call.command != "kill_server") return false;
  // Access is checked before the state, so a call that is not allowed gets the refusal text even
  // when no server state is registered.
  if (!may_call_kill_server(call)) {
    reply.reject(std::string(kKillServerRefusal));
    return true;
  }
  std::shared_ptr<ServerProcess> state = app.state<ServerProcess>();
  if (!state) {
    reply.reject(
        "state not managed: the argument state of command kill_server needs "
        "solvaren_lib::ServerProcess");
    return true;
  }
  stop_server(*state);
  // Resolves with null once stop_server has returned.
  reply.resolve(nullptr);
  return true;
}

// Only the exit event stops the server. Missing state here is a panic, while the command path
// rejects instead.
void handle_run_event(oriel::AppHandle& app, const oriel::RunEvent& event) {
  if (event.kind != oriel::RunEventKind::kExit) return;
  std::shared_ptr<ServerProcess> state = app.state<ServerProcess>();
  if (!state) {
    oriel::panic(
        "state not managed: handle_run_event needs solvaren_lib::ServerProcess, which the "
        "set-up hook registers");
  }
  stop_server(*state);
}

}  // namespace solvaren
