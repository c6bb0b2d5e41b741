/*
 * Picks the window a command acts on: the `label` argument when present, else the caller's own
 * window. A non-string label fails through the reader, and an unknown label fails with "window not
 * found: " followed by that label.
 */
#include "commands/args.h"
#include "commands/groups.h"

namespace oriel {

Expected<std::shared_ptr<Window>> target_window(AppHandle& app, const Invocation& call) {
  args::Reader in(call.command, call.args);
  auto label = in.optional_string("label");
  if (!label) return fail(label.error());
  const std::string wanted = label->value_or(call.window_label);
  auto window = app.get_window(wanted);
  if (!window) return fail("window not found: " + wanted);
  return window;
}

}  // namespace oriel
