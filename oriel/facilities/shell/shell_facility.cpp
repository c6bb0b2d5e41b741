// The shell facility ("shell"): opening addresses with the desktop's handlers; running programs
// is refused for want of a program scope.
#include "commands/command_group.h"
#include "facilities/shell/desktop_open.h"
#include "facilities/shell/shell_commands.h"
#include "oriel/facilities.h"

namespace oriel {
namespace {

class ShellFacility final : public Facility {
 public:
  std::string_view name() const override { return "shell"; }
  std::vector<std::string> page_scripts() const override { return {shell_page_script()}; }

  // On a settings error, the rule set at construction (the default one) stays in place and the
  // failure is returned.
  Expected<void> initialize(AppHandle&, const Json& settings) override {
    auto rule = OpenRule::from_settings(settings);
    if (!rule) return fail(rule.error());
    open_rule_ = std::move(rule).value();
    return {};
  }

  // The context borrows this object's rule and scope for this one call; false tells the caller the
  // command is not the shell's.
  bool handle(AppHandle&, std::string_view command, const Invocation& call,
              const Responder& reply) override {
    ShellCommandContext context{open_rule_, programs_, &open_with_desktop};
    auto result = run_shell_command(command, call.args, context);
    if (!result) return false;
    answer(reply, std::move(*result));
    return true;
  }

 private:
  // This makes `open` usable with the default pattern even before initialize runs.
  OpenRule open_rule_ = OpenRule::default_rule();
  ProgramScope programs_;
};

}  // namespace

std::unique_ptr<Facility> make_shell_facility() {
  return std::make_unique<ShellFacility>();
}

}  // namespace oriel
