// gen_context: turns config/ into the C++ constants of the compiled-in application context.
//
//   gen_context config --config app.json [--set NAME=VALUE]... [--set-base64-file NAME=PATH]...
//                      [--dev-url TEXT] --output config.cpp
//   gen_context assets --dir pages --output assets.cpp
//   gen_context icon --png icon-256.png --output icon.cpp
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "asset_source.h"
#include "config_source.h"
#include "icon_source.h"
#include "output_file.h"
#include "update_settings.h"

namespace solvaren::tools {
namespace {

// The command word plus the --name value pairs in command-line order; repeated names are all kept.
struct Arguments {
  std::string command;
  std::vector<std::pair<std::string, std::string>> options;  // in order, repeatable

  // Returns the value of the last occurrence, so a later repeat overrides an earlier one, or
  // nullptr if the name is absent. The pointer refers into `options` and lives as long as this
  // object.
  const std::string* last(std::string_view name) const {
    const std::string* found = nullptr;
    for (const auto& [key, value] : options) {
      if (key == name) found = &value;
    }
    return found;
  }
};

oriel::Expected<Arguments> parse_arguments(int argc, char** argv) {
  if (argc < 2) return oriel::fail("usage: gen_context config|assets|icon --option value...");
  Arguments arguments{argv[1], {}};
  // Tokens are taken in pairs from argv[2]. "--config app.json --output out.cpp" yields ("config",
  // "app.json") and ("output", "out.cpp"). A token without "--", or a name with no value after it,
  // fails.
  for (int i = 2; i < argc; i += 2) {
    const std::string_view name = argv[i];
    if (name.rfind("--", 0) != 0 || i + 1 >= argc) {
      return oriel::fail("expected --option value, got " + std::string(name));
    }
    arguments.options.emplace_back(std::string(name.substr(2)), argv[i + 1]);
  }
  return arguments;
}

oriel::Expected<std::pair<std::string, std::string>> split_assignment(const std::string& text) {
  const size_t equals = text.find('=');
  // Splits at the first '=', so the value may contain '=': "A=b=c" gives ("A", "b=c"). An empty
  // name is rejected, but an empty value is allowed.
  if (equals == std::string::npos || equals == 0)
    return oriel::fail("expected NAME=VALUE: " + text);
  return std::pair{text.substr(0, equals), text.substr(equals + 1)};
}

oriel::Expected<std::string> generate(const Arguments& arguments) {
  auto required = [&](std::string_view name) -> oriel::Expected<std::string> {
    if (const std::string* value = arguments.last(name)) return *value;
    return oriel::fail("missing --" + std::string(name));
  };

  if (arguments.command == "config") {
    ConfigOptions options;
    auto config = required("config");
    if (!config) return oriel::fail(config.error());
    options.config_file = *config;
    // All options are walked in order, so a repeated --set of the same name keeps the last value.
    // Unknown options are rejected only for the config command; assets and icon ignore extras.
    for (const auto& [name, value] : arguments.options) {
      if (name == "set") {
        auto assignment = split_assignment(value);
        if (!assignment) return oriel::fail(assignment.error());
        options.settings[assignment->first] = assignment->second;
      } else if (name == "set-base64-file") {
        // The setting is the base64 text of a whole file (the update key file).
        auto assignment = split_assignment(value);
        if (!assignment) return oriel::fail(assignment.error());
        auto content = read_file(assignment->second);
        if (!content) return oriel::fail(content.error());
        // Base64 turns any file content, binary included, into text that can serve as a setting.
        options.settings[assignment->first] = base64_encode(*content);
      } else if (name == "dev-url") {
        options.dev_url_override = value;
      } else if (name != "config" && name != "output") {
        return oriel::fail("unknown option --" + name);
      }
    }
    return config_source(options);
  }
  if (arguments.command == "assets") {
    auto dir = required("dir");
    if (!dir) return oriel::fail(dir.error());
    return asset_table_source(*dir);
  }
  if (arguments.command == "icon") {
    auto png = required("png");
    if (!png) return oriel::fail(png.error());
    return window_icon_source(*png);
  }
  return oriel::fail("unknown command " + arguments.command);
}

// Exits with 2 for usage errors, 1 for generation or write failures, and 0 on success.
int run(int argc, char** argv) {
  auto arguments = parse_arguments(argc, argv);
  if (!arguments) {
    std::fprintf(stderr, "gen_context: %s\n", arguments.error().c_str());
    return 2;
  }
  // --output is checked before generation, so a missing output fails without reading any input.
  const std::string* output = arguments->last("output");
  if (output == nullptr) {
    std::fprintf(stderr, "gen_context: missing --output\n");
    return 2;
  }
  auto source = generate(*arguments);
  if (!source) {
    std::fprintf(stderr, "gen_context: %s\n", source.error().c_str());
    return 1;
  }
  if (auto written = write_if_changed(*output, *source); !written) {
    std::fprintf(stderr, "gen_context: %s\n", written.error().c_str());
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace solvaren::tools

int main(int argc, char** argv) {
  return solvaren::tools::run(argc, argv);
}
