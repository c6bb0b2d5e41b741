// What the supervisor plugs into the shell: the set-up hook, the command handler that knows
// `kill_server`, and the run-event callback.
#pragma once

#include "oriel/app.h"

namespace solvaren {

oriel::Expected<void> setup(oriel::AppHandle& app);
bool invoke_handler(oriel::AppHandle& app, const oriel::Invocation& call,
                    const oriel::Responder& reply);
void handle_run_event(oriel::AppHandle& app, const oriel::RunEvent& event);

}  // namespace solvaren
