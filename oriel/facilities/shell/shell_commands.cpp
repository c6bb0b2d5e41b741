/*
 * Validates and answers the shell facility's commands. run_shell_command claims only its five
 * command names and checks that the arguments form an object, then dispatches. open passes through
 * the open rule before the injected desktop hand-over. execute/spawn and kill/stdin_write check
 * their argument shapes before asking the program scope, so a malformed request gets an argument
 * error first. The page script sends qualifying link clicks back through `open`.
 */
#include "facilities/shell/shell_commands.h"

#include "commands/args.h"

namespace oriel {

namespace {

Expected<Json> open(const args::Reader& in, const ShellCommandContext& context) {
  auto path = in.string("path");
  if (!path) return fail(path.error());
  // Only the desktop's default handler is used; choosing another program is not offered.
  if (!in.any("with").is_null()) {
    return fail(in.error("with", "opening with a chosen program is not supported"));
  }
  // The rule is checked before the hand-over, so a refused address never reaches the desktop.
  if (auto allowed = context.open_rule.check(*path); !allowed) return fail(allowed.error());
  if (auto opened = context.open_address(*path); !opened) return fail(opened.error());
  return Json();
}

Expected<Json> run_program(const args::Reader& in, const ShellCommandContext& context) {
  auto program = in.string("program");
  if (!program) return fail(program.error());
  const Json& arguments = in.any("args");
  // A single string is accepted as well as a list, and null means no arguments.
  if (!arguments.is_null() && !arguments.is_array() && !arguments.is_string()) {
    return fail(in.error("args", "expected a list of arguments"));
  }
  if (auto allowed = context.programs.allow(*program); !allowed) return fail(allowed.error());
  // Unreachable with an empty scope; kept explicit rather than pretending to run anything.
  return fail("running programs is not supported by this shell facility");
}

Expected<Json> child_command(const args::Reader& in, const ShellCommandContext& context) {
  auto pid = in.integer("pid");
  if (!pid) return fail(pid.error());
  // Only stdin_write carries a buffer; kill needs just the pid.
  if (in.command() == "stdin_write") {
    const Json& buffer = in.any("buffer");
    if (!buffer.is_string() && !buffer.is_array()) {
      return fail(in.error("buffer", "expected a string or a list of bytes"));
    }
  }
  if (auto owned = context.programs.owns_child(*pid); !owned) return fail(owned.error());
  return Json();
}

}  // namespace

std::optional<Expected<Json>> run_shell_command(std::string_view command, const Json& args,
                                                const ShellCommandContext& context) {
  args::Reader in(command, args);
  // Other names return nothing before any argument is read, so the caller can look for the command
  // elsewhere.
  if (command != "open" && command != "execute" && command != "spawn" && command != "kill" &&
      command != "stdin_write") {
    return std::nullopt;
  }
  if (auto object = in.object(); !object) return Expected<Json>(fail(object.error()));
  if (command == "open") return open(in, context);
  if (command == "execute" || command == "spawn") return run_program(in, context);
  return child_command(in, context);
}

std::string shell_page_script() {
  // Walks up from the clicked element to the nearest anchor and stops there. Only a _blank anchor
  // whose resolved href starts with one of the four prefixes is sent to `open` and kept from
  // navigating, and a failed open is only logged.
  return R"JS((function () {
  'use strict';
  function openLinks() {
    if (!document.body) return;
    document.body.addEventListener('click', function (event) {
      var target = event.target;
      while (target != null) {
        if (target.matches && target.matches('a')) {
          var href = target.href;
          if (href !== '' && ['http://', 'https://', 'mailto:', 'tel:'].some(function (prefix) {
                return href.startsWith(prefix);
              }) && target.target === '_blank') {
            window.__oriel__.invoke('plugin:shell|open', { path: href }).catch(function (error) {
              console.error(error);
            });
            event.preventDefault();
          }
          break;
        }
        target = target.parentElement;
      }
    });
  }
  if (document.readyState === 'complete' || document.readyState === 'interactive') {
    openLinks();
  } else {
    window.addEventListener('DOMContentLoaded', openLinks, true);
  }
})();
)JS";
}

}  // namespace oriel
