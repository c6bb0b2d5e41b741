// Placeholder hooks until the supervisor lands.
#include "lib/hooks.h"

namespace solvaren {
oriel::Expected<void> setup(oriel::AppHandle&) { return {}; }
bool invoke_handler(oriel::AppHandle&, const oriel::Invocation&, const oriel::Responder&) {
  return false;
}
void handle_run_event(oriel::AppHandle&, const oriel::RunEvent&) {}
}  // namespace solvaren
