/*
 * Maps directory names as pages write them to BaseDirectory values and resolves each to a path by
 * XDG rules. Every variable lookup and file read goes through an injected DirectoryEnvironment.
 * The helpers build on one another: `absolute_env` accepts absolute values only, `home` and `xdg`
 * fall back to HOME plus a relative default, `app_dir` appends the application identifier, and
 * `user_dir` consults user-dirs.dirs before a default under home. A missing HOME or
 * XDG_RUNTIME_DIR, or a failing `resource_dir`, gives an error text.
 */
#include "commands/base_directory.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

namespace oriel {

namespace {

using Path = std::filesystem::path;

// Keys are lowercase with no separators, because `parse_base_directory` folds its input that way
// before comparing. A key with a capital or '_' could never match.
constexpr std::array<std::pair<std::string_view, BaseDirectory>, 23> kNames{{
    {"audio", BaseDirectory::kAudio},
    {"cache", BaseDirectory::kCache},
    {"config", BaseDirectory::kConfig},
    {"data", BaseDirectory::kData},
    {"localdata", BaseDirectory::kLocalData},
    {"document", BaseDirectory::kDocument},
    {"download", BaseDirectory::kDownload},
    {"picture", BaseDirectory::kPicture},
    {"public", BaseDirectory::kPublic},
    {"video", BaseDirectory::kVideo},
    {"resource", BaseDirectory::kResource},
    {"temp", BaseDirectory::kTemp},
    {"appconfig", BaseDirectory::kAppConfig},
    {"appdata", BaseDirectory::kAppData},
    {"applocaldata", BaseDirectory::kAppLocalData},
    {"appcache", BaseDirectory::kAppCache},
    {"applog", BaseDirectory::kAppLog},
    {"desktop", BaseDirectory::kDesktop},
    {"executable", BaseDirectory::kExecutable},
    {"font", BaseDirectory::kFont},
    {"home", BaseDirectory::kHome},
    {"runtime", BaseDirectory::kRuntime},
    {"template", BaseDirectory::kTemplate},
}};

// An XDG variable counts only when it holds an absolute path.
std::optional<Path> absolute_env(const DirectoryEnvironment& env, const char* name) {
  auto value = env.getenv(name);
  // Empty or relative values, such as "cache", are ignored, so the caller's fallback applies.
  if (!value || value->empty() || (*value)[0] != '/') return std::nullopt;
  return Path(*value);
}

Expected<Path> home(const DirectoryEnvironment& env) {
  if (auto dir = absolute_env(env, "HOME")) return *dir;
  return fail("the home directory is unknown: HOME is not set");
}

Expected<Path> xdg(const DirectoryEnvironment& env, const char* name, const char* fallback) {
  if (auto dir = absolute_env(env, name)) return *dir;
  auto base = home(env);
  // An error from `home` is passed through unchanged.
  if (!base) return base;
  return *base / fallback;
}

// Looks `key` up in the user's user-dirs.dirs: lines like XDG_DESKTOP_DIR="$HOME/Desktop".
std::optional<Path> user_dir_from_file(const DirectoryEnvironment& env, const Path& home_dir,
                                       std::string_view key) {
  // The file's own location follows XDG_CONFIG_HOME: with HOME=/home/u and no variable set, it
  // reads /home/u/.config/user-dirs.dirs. Any failure returns nothing, so the caller uses its
  // default.
  auto config = xdg(env, "XDG_CONFIG_HOME", ".config");
  if (!config) return std::nullopt;
  auto text = env.read_file(*config / "user-dirs.dirs");
  if (!text) return std::nullopt;
  std::istringstream lines(*text);
  std::string line;
  std::optional<Path> found;
  // The loop does not stop at a match, so a later line for the same key overrides an earlier one.
  while (std::getline(lines, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    std::string_view rest = std::string_view(line).substr(start);
    // The key must be followed directly by '=', so "XDG_DESKTOP_DIR =" or "XDG_DESKTOP_DIRS=" are
    // skipped.
    if (!rest.starts_with(key) || rest.substr(key.size(), 1) != "=") continue;
    std::string_view value = rest.substr(key.size() + 1);
    // The value must start with a double quote. Text after the closing quote is ignored.
    if (value.size() < 2 || value.front() != '"') continue;
    size_t close = value.find('"', 1);
    if (close == std::string_view::npos) continue;
    value = value.substr(1, close - 1);
    if (value.starts_with("$HOME")) {
      std::string_view tail = value.substr(5);
      // "$HOMEX" is rejected, so only "$HOME" and "$HOME/..." are expanded.
      if (!tail.empty() && tail.front() != '/') continue;
      while (!tail.empty() && tail.front() == '/') tail.remove_prefix(1);
      // The leading slashes were stripped because joining "/Music" would replace `home_dir`
      // instead of extending it. For example, "$HOME//Music" gives home_dir/"Music".
      found = tail.empty() ? home_dir : home_dir / std::string(tail);
    } else if (value.starts_with("/")) {
      // Values that are neither "$HOME..." nor absolute leave `found` as it was.
      found = Path(std::string(value));
    }
  }
  // A user directory set to the home directory itself means "disabled".
  if (found && *found == home_dir && key != "XDG_DESKTOP_DIR") return std::nullopt;
  return found;
}

Expected<Path> user_dir(const DirectoryEnvironment& env, std::string_view key,
                        const char* fallback) {
  auto base = home(env);
  if (!base) return base;
  if (auto dir = user_dir_from_file(env, *base, key)) return *dir;
  return *base / fallback;
}

// With identifier "notes", HOME=/home/u and no XDG_CONFIG_HOME, kAppConfig resolves to
// /home/u/.config/notes.
Expected<Path> app_dir(const DirectoryEnvironment& env, const char* name, const char* fallback) {
  auto base = xdg(env, name, fallback);
  if (!base) return base;
  return *base / env.identifier;
}

}  // namespace

// Folding drops '_' and '-' and lowercases, so "app_Config", "App-Config" and "appconfig" all
// match one key. An empty name folds to "" and matches nothing.
std::optional<BaseDirectory> parse_base_directory(std::string_view name) {
  std::string folded;
  for (char c : name) {
    if (c == '_' || c == '-') continue;
    folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  for (const auto& [key, directory] : kNames) {
    if (key == folded) return directory;
  }
  return std::nullopt;
}

Expected<Path> resolve_base_directory(BaseDirectory directory, const DirectoryEnvironment& env) {
  // Data and LocalData resolve to one path, as do AppData and AppLocalData. Executable uses
  // XDG_BIN_HOME.
  switch (directory) {
    case BaseDirectory::kHome:
      return home(env);
    case BaseDirectory::kConfig:
      return xdg(env, "XDG_CONFIG_HOME", ".config");
    case BaseDirectory::kData:
    case BaseDirectory::kLocalData:
      return xdg(env, "XDG_DATA_HOME", ".local/share");
    case BaseDirectory::kCache:
      return xdg(env, "XDG_CACHE_HOME", ".cache");
    case BaseDirectory::kExecutable:
      return xdg(env, "XDG_BIN_HOME", ".local/bin");
    case BaseDirectory::kFont: {
      auto data = xdg(env, "XDG_DATA_HOME", ".local/share");
      if (!data) return data;
      return *data / "fonts";
    }
    case BaseDirectory::kRuntime:
      if (auto dir = absolute_env(env, "XDG_RUNTIME_DIR")) return *dir;
      return fail("the runtime directory is unknown: XDG_RUNTIME_DIR is not set");
    case BaseDirectory::kTemp:
      // Unlike Runtime, Temp never fails: it falls back to /tmp when TMPDIR is unset or relative.
      if (auto dir = absolute_env(env, "TMPDIR")) return *dir;
      return Path("/tmp");
    case BaseDirectory::kResource:
      return env.resource_dir();
    case BaseDirectory::kAppConfig:
      return app_dir(env, "XDG_CONFIG_HOME", ".config");
    case BaseDirectory::kAppData:
    case BaseDirectory::kAppLocalData:
      return app_dir(env, "XDG_DATA_HOME", ".local/share");
    case BaseDirectory::kAppCache:
      return app_dir(env, "XDG_CACHE_HOME", ".cache");
    case BaseDirectory::kAppLog: {
      auto data = app_dir(env, "XDG_DATA_HOME", ".local/share");
      if (!data) return data;
      return *data / "logs";
    }
    case BaseDirectory::kDesktop:
      return user_dir(env, "XDG_DESKTOP_DIR", "Desktop");
    case BaseDirectory::kDocument:
      return user_dir(env, "XDG_DOCUMENTS_DIR", "Documents");
    case BaseDirectory::kDownload:
      return user_dir(env, "XDG_DOWNLOAD_DIR", "Downloads");
    case BaseDirectory::kAudio:
      return user_dir(env, "XDG_MUSIC_DIR", "Music");
    case BaseDirectory::kPicture:
      return user_dir(env, "XDG_PICTURES_DIR", "Pictures");
    case BaseDirectory::kPublic:
      return user_dir(env, "XDG_PUBLICSHARE_DIR", "Public");
    case BaseDirectory::kVideo:
      return user_dir(env, "XDG_VIDEOS_DIR", "Videos");
    case BaseDirectory::kTemplate:
      return user_dir(env, "XDG_TEMPLATES_DIR", "Templates");
  }
  // Each listed enumerator returns inside the switch, so this is reached only for an out-of-range
  // value.
  return fail("unknown base directory");
}

DirectoryEnvironment process_directory_environment(
    std::string identifier, std::function<Expected<std::filesystem::path>()> resource_dir) {
  DirectoryEnvironment env;
  // Reads the process environment at each call, with no caching.
  env.getenv = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
  };
  env.read_file = [](const std::filesystem::path& path) -> std::optional<std::string> {
    // Reads the whole file in binary mode. A file that cannot be opened gives nothing.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  env.identifier = std::move(identifier);
  env.resource_dir = std::move(resource_dir);
  return env;
}

}  // namespace oriel
