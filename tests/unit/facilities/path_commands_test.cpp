/*
 * Checks the path commands: join, resolve, normalize, dirname, basename, extname and is_absolute
 * answer path arithmetic, and resolve_directory maps a named directory to a path. Every outside
 * lookup goes through a PathCommandContext. It holds a fixed working directory, an environment
 * reader, a file reader that knows only user-dirs.dirs, an app identifier and a resource
 * directory, so the test data alone decides each result. run_path_command returns nothing for a
 * command it does not know, and otherwise either the answer or an argument or lookup error.
 */
#include "commands/path_commands.h"

#include <gtest/gtest.h>

#include <map>

namespace oriel {
namespace {

// Builds a context from a map of environment variables and optional user-dirs.dirs text; a
// variable not in the map reads as unset.
PathCommandContext fake_context(std::map<std::string, std::string> variables,
                                std::optional<std::string> user_dirs = std::nullopt) {
  PathCommandContext context;
  context.cwd = "/work";
  // The map is captured by value, so the reader stays valid after this function returns.
  context.directories.getenv = [variables](const char* name) -> std::optional<std::string> {
    auto it = variables.find(name);
    if (it == variables.end()) return std::nullopt;
    return it->second;
  };
  context.directories.read_file =
      [user_dirs](const std::filesystem::path& path) -> std::optional<std::string> {
    // Only a file named user-dirs.dirs is known; any other read finds nothing, and so does this
    // one when no text was given.
    if (path.filename() == "user-dirs.dirs") return user_dirs;
    return std::nullopt;
  };
  context.directories.identifier = "com.solvaren.app";
  context.directories.resource_dir = [] {
    return Expected<std::filesystem::path>(std::filesystem::path("/opt/solvaren"));
  };
  return context;
}

// Folds the two layers of result into one Json: a marker string for an unclaimed command, an
// {error: text} object for a failure, or the answer itself.
Json run(std::string_view command, const Json& args, const PathCommandContext& context) {
  auto result = run_path_command(command, args, context);
  if (!result) return "not a path command";
  if (!*result) return Json{{"error", result->error()}};
  return result->value();
}

TEST(PathCommands, AnswerTheFunctions) {
  auto context = fake_context({{"HOME", "/home/u"}});
  struct Case {
    const char* command;
    Json args;
    Json expected;
  };
  // join folds .. segments without touching the disk, so /a, b, ../c gives /a/c; resolve starts
  // from the cwd /work, so x, ../y gives /work/y.
  const Case cases[] = {
      {"join", {{"paths", {"/a", "b", "../c"}}}, "/a/c"},
      {"resolve", {{"paths", {"x", "../y"}}}, "/work/y"},
      {"normalize", {{"path", "a//b/./c"}}, "a/b/c"},
      {"dirname", {{"path", "/a/b/c.txt"}}, "/a/b"},
      {"basename", {{"path", "/a/b/c.txt"}}, "c.txt"},
      {"basename", {{"path", "/a/b/c.txt"}, {"ext", ".txt"}}, "c"},
      {"extname", {{"path", "/a/b/c.txt"}}, ".txt"},
      {"is_absolute", {{"path", "/a"}}, true},
      {"is_absolute", {{"path", "a"}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.command, c.args, context), c.expected) << c.command;
}

TEST(PathCommands, ArgumentErrorsNameTheArgument) {
  auto context = fake_context({{"HOME", "/home/u"}});
  struct Case {
    const char* command;
    Json args;
    const char* error;
  };
  // A null path reads as missing, as in the args reader; resolve_directory gives separate messages
  // for an unknown name and a name that is not a string.
  const Case cases[] = {
      {"join", Json::object(),
       "invalid args `paths` for command `join`: missing required key `paths`"},
      {"join",
       {{"paths", "a"}},
       "invalid args `paths` for command `join`: expected an array of strings"},
      {"resolve",
       {{"paths", {1}}},
       "invalid args `paths` for command `resolve`: expected an array of strings"},
      {"dirname",
       {{"path", nullptr}},
       "invalid args `path` for command `dirname`: missing required key `path`"},
      {"basename",
       {{"path", "a"}, {"ext", 1}},
       "invalid args `ext` for command `basename`: expected a string"},
      {"is_absolute",
       {{"path", true}},
       "invalid args `path` for command `is_absolute`: expected a string"},
      {"resolve_directory", Json::object(),
       "invalid args `directory` for command `resolve_directory`: missing required key "
       "`directory`"},
      {"resolve_directory",
       {{"directory", "nowhere"}},
       "invalid args `directory` for command `resolve_directory`: unknown directory `nowhere`"},
      {"resolve_directory",
       {{"directory", 3}},
       "invalid args `directory` for command `resolve_directory`: expected a directory name"},
      {"resolve_directory",
       {{"directory", "home"}, {"path", 2}},
       "invalid args `path` for command `resolve_directory`: expected a string"},
      {"normalize", Json::array(), "invalid args for command `normalize`: expected an object"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.command, c.args, context), (Json{{"error", c.error}})) << c.command;
  }
}

TEST(PathCommands, ResolveDirectoryFollowsXdg) {
  auto plain = fake_context({{"HOME", "/home/u"}});
  // XDG_DATA_HOME is relative, so it is ignored and data stays under home; the user-dirs text
  // expands $HOME, gives one absolute path and sets the music entry to home itself.
  auto custom = fake_context({{"HOME", "/home/u"},
                              {"XDG_CONFIG_HOME", "/cfg"},
                              {"XDG_DATA_HOME", "relative/ignored"},
                              {"XDG_CACHE_HOME", "/c"},
                              {"TMPDIR", "/scratch"},
                              {"XDG_RUNTIME_DIR", "/run/user/1"}},
                             "# comment\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                             "XDG_DOWNLOAD_DIR=\"/data/dl\"\nXDG_MUSIC_DIR=\"$HOME\"\n");
  struct Case {
    const PathCommandContext* context;
    const char* directory;
    Json expected;
  };
  // Directory names match in camel, snake or capitalised form, e.g. appConfig, app_data and
  // AppCache; app directories add the identifier to their base, appLog adds logs under app data,
  // and desktop, document and download fall back to folders under home.
  const Case cases[] = {
      {&plain, "home", "/home/u"},
      {&plain, "config", "/home/u/.config"},
      {&plain, "data", "/home/u/.local/share"},
      {&plain, "cache", "/home/u/.cache"},
      {&plain, "temp", "/tmp"},
      {&plain, "resource", "/opt/solvaren"},
      {&plain, "appConfig", "/home/u/.config/com.solvaren.app"},
      {&plain, "app_data", "/home/u/.local/share/com.solvaren.app"},
      {&plain, "AppCache", "/home/u/.cache/com.solvaren.app"},
      {&plain, "appLog", "/home/u/.local/share/com.solvaren.app/logs"},
      {&plain, "desktop", "/home/u/Desktop"},
      {&plain, "document", "/home/u/Documents"},
      {&plain, "download", "/home/u/Downloads"},
      {&custom, "config", "/cfg"},
      {&custom, "appConfig", "/cfg/com.solvaren.app"},
      {&custom, "data", "/home/u/.local/share"},
      {&custom, "appCache", "/c/com.solvaren.app"},
      {&custom, "temp", "/scratch"},
      {&custom, "runtime", "/run/user/1"},
      {&custom, "desktop", "/home/u/Bureau"},
      {&custom, "download", "/data/dl"},
      {&custom, "audio", "/home/u/Music"},  // a user directory equal to home is ignored
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run("resolve_directory", {{"directory", c.directory}}, *c.context), c.expected)
        << c.directory;
  }
  // The extra path is normalised before joining, so db/../store.json lands directly in the app
  // data directory.
  EXPECT_EQ(
      run("resolve_directory", {{"directory", "appData"}, {"path", "db/../store.json"}}, plain),
      "/home/u/.local/share/com.solvaren.app/store.json");
}

TEST(PathCommands, UnknownHomeIsAnError) {
  auto context = fake_context({});
  // With HOME unset, home is an error that names the variable, and runtime fails the same way when
  // XDG_RUNTIME_DIR is unset.
  EXPECT_EQ(run("resolve_directory", {{"directory", "home"}}, context),
            (Json{{"error", "the home directory is unknown: HOME is not set"}}));
  EXPECT_EQ(run("resolve_directory", {{"directory", "runtime"}}, context),
            (Json{{"error", "the runtime directory is unknown: XDG_RUNTIME_DIR is not set"}}));
}

TEST(PathCommands, OtherCommandsAreNotClaimed) {
  auto context = fake_context({});
  // An unknown command is not claimed: the result holds no value at all rather than an error.
  EXPECT_FALSE(run_path_command("delete", Json::object(), context).has_value());
}

}  // namespace
}  // namespace oriel
