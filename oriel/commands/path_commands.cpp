/*
 * Maps the "path" group's command names to the text functions in paths and answers each with JSON.
 * run_path_command checks that the arguments are an object, then each command reads either one
 * `path` string or a `paths` list through two shared lambdas, so argument errors look the same
 * across commands. basename also reads an optional `ext`, and resolve_directory turns a named base
 * directory plus an optional sub-path into a full path.
 */
#include "commands/path_commands.h"

#include "commands/args.h"
#include "commands/path_functions.h"

namespace oriel {

namespace {

// A missing or null `directory` and a non-string one get distinct errors, and an unknown name is
// quoted back. With no `path`, or an empty one, the base itself is returned; otherwise both go
// through join, so base "/x" with path "a/../b" gives "/x/b".
Expected<Json> resolve_directory(const args::Reader& in, const PathCommandContext& context) {
  const Json& directory_arg = in.any("directory");
  if (directory_arg.is_null()) {
    return fail(in.error("directory", "missing required key `directory`"));
  }
  if (!directory_arg.is_string()) return fail(in.error("directory", "expected a directory name"));
  auto directory = parse_base_directory(directory_arg.get<std::string>());
  if (!directory) {
    return fail(
        in.error("directory", "unknown directory `" + directory_arg.get<std::string>() + "`"));
  }
  auto sub_path = in.optional_string("path");
  if (!sub_path) return fail(sub_path.error());
  auto base = resolve_base_directory(*directory, context.directories);
  if (!base) return fail(base.error());
  if (!*sub_path || (*sub_path)->empty()) return Json(base->string());
  return Json(paths::join({base->string(), **sub_path}));
}

}  // namespace

std::optional<Expected<Json>> run_path_command(std::string_view command, const Json& args,
                                               const PathCommandContext& context) {
  args::Reader in(command, args);
  // This check comes before the name match, so non-object arguments fail even for a command that
  // is not a path command.
  if (auto object = in.object(); !object) return Expected<Json>(fail(object.error()));

  // Reads `path` as a string and wraps whatever the compute function returns, string or bool, in
  // Json.
  auto with_path = [&](auto&& compute) -> Expected<Json> {
    auto path = in.string("path");
    if (!path) return fail(path.error());
    return Json(compute(*path));
  };
  auto with_paths = [&](auto&& compute) -> Expected<Json> {
    auto list = in.string_list("paths");
    if (!list) return fail(list.error());
    return Json(compute(*list));
  };

  if (command == "join") {
    return with_paths([](const auto& list) { return paths::join(list); });
  }
  if (command == "resolve") {
    return with_paths([&](const auto& list) { return paths::resolve(list, context.cwd); });
  }
  if (command == "normalize") {
    return with_path([](const std::string& path) { return paths::normalize(path); });
  }
  if (command == "dirname") {
    return with_path([](const std::string& path) { return paths::dirname(path); });
  }
  if (command == "extname") {
    return with_path([](const std::string& path) { return paths::extname(path); });
  }
  if (command == "is_absolute") {
    return with_path([](const std::string& path) { return paths::is_absolute(path); });
  }
  if (command == "basename") {
    // `ext` is read before `path`, so a bad `ext` is reported even when `path` is also missing.
    auto ext = in.optional_string("ext");
    if (!ext) return Expected<Json>(fail(ext.error()));
    return with_path([&](const std::string& path) {
      return *ext ? paths::basename(path, **ext) : paths::basename(path);
    });
  }
  if (command == "resolve_directory") return resolve_directory(in, context);
  return std::nullopt;
}

}  // namespace oriel
