// The process facility ("process"): ending the application with a code, and restarting it.
// Both go through the shell's exit sequence, so facilities and the application's run-event
// callback see the exit event first.
#include <limits>

#include "commands/args.h"
#include "commands/command_group.h"
#include "oriel/app.h"
#include "oriel/facilities.h"

namespace oriel {
namespace {

class ProcessFacility final : public CommandGroup {
 public:
  ProcessFacility() : CommandGroup("process") {
    add("exit", [](AppHandle& app, const Invocation& call) -> Expected<Json> {
      args::Reader in(call.command, call.args);
      auto code = in.optional_integer("code");
      if (!code) return fail(code.error());
      const int64_t value = code->value_or(0);
      if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return fail(in.error("code", "expected a 32-bit exit code"));
      }
      app.exit(static_cast<int>(value));
      return Json();
    });
    add("restart", [](AppHandle& app, const Invocation&) -> Expected<Json> {
      app.restart();
      return Json();
    });
  }
};

}  // namespace

std::unique_ptr<Facility> make_process_facility() {
  return std::make_unique<ProcessFacility>();
}

}  // namespace oriel
