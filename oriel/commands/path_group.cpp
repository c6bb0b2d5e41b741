// "path": path text functions and the well-known directories.
#include <filesystem>
#include <system_error>

#include "commands/command_group.h"
#include "commands/groups.h"
#include "commands/path_commands.h"

namespace oriel {
namespace {

class PathGroup final : public Facility {
 public:
  std::string_view name() const override { return "path"; }

  // The context is rebuilt on every call, so `resolve` sees the process's current directory at
  // that moment. When current_path fails, "/" stands in as the base.
  bool handle(AppHandle& app, std::string_view command, const Invocation& call,
              const Responder& reply) override {
    std::error_code error;
    std::filesystem::path cwd = std::filesystem::current_path(error);
    PathCommandContext context{error ? std::string("/") : cwd.string(),
                               process_directory_environment(app.config().identifier,
                                                             [app] { return app.resource_dir(); })};
    auto result = run_path_command(command, call.args, context);
    // Nothing from run_path_command means the command is not a path command, so false passes it on
    // unhandled.
    if (!result) return false;
    answer(reply, std::move(*result));
    return true;
  }
};

}  // namespace

std::unique_ptr<Facility> make_path_group() {
  return std::make_unique<PathGroup>();
}

}  // namespace oriel
