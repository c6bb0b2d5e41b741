/*
 * Turns the application's JSON configuration file into C++ source that rebuilds oriel::Config and
 * oriel::PackageInfo from constants. config_source parses the file without exceptions, rejects
 * unknown top-level keys and replaces "$NAME" texts throughout the tree. It then hands each
 * section to a *_code function that checks its keys and returns statements assigning into
 * `config`. Windows become separate helper functions, collected in a shared `helpers` string that
 * is placed ahead of build_config. TRY and TRY_ASSIGN return the first failure at once, so
 * generation stops at the first invalid setting.
 */
#include "config_source.h"

#include <set>
#include <string_view>

#include "cpp_text.h"
#include "json_source.h"
#include "output_file.h"
#include "update_settings.h"
#include "window_fields.h"

namespace solvaren::tools {
namespace {

using Result = oriel::Expected<std::string>;

// Replaces every text "$NAME" by the build setting NAME.
oriel::Expected<void> substitute_settings(ConfigJson& value,
                                          const std::map<std::string, std::string>& settings) {
  // Only a whole text that starts with '$' and has at least one more character is replaced. "$KEY"
  // with settings {KEY: "abc"} becomes "abc", while "$" alone and "x$KEY" stay as written.
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    if (text.size() > 1 && text[0] == '$') {
      const auto setting = settings.find(text.substr(1));
      if (setting == settings.end()) return oriel::fail("build setting " + text + " is not given");
      // The replacement is not scanned again, so a setting whose value starts with '$' stays
      // literal.
      value = setting->second;
    }
  } else if (value.is_structured()) {
    // Iterating an object yields its values, so object keys are never substituted.
    for (auto& member : value) {
      if (auto done = substitute_settings(member, settings); !done) return done;
    }
  }
  return {};
}

// Fails if `object` is not an object, or on the first key not in `allowed`. The empty object from
// member_or_empty passes, so an absent section is accepted.
oriel::Expected<void> only_keys(const ConfigJson& object, std::string_view where,
                                std::set<std::string_view> allowed) {
  if (!object.is_object()) return oriel::fail(std::string(where) + " must be an object");
  for (const auto& [key, value] : object.items()) {
    if (!allowed.contains(key)) {
      return oriel::fail("unknown setting \"" + key + "\" in " + std::string(where));
    }
  }
  return {};
}

// A required text member: if it is absent, null or not a string, the failure names it as
// "where.key".
Result text_at(const ConfigJson& object, std::string_view key, std::string_view where) {
  const auto member = object.find(key);
  if (member == object.end() || !member->is_string()) {
    return oriel::fail(std::string(where) + "." + std::string(key) + " must be a text");
  }
  return member->get<std::string>();
}

// "std::nullopt" for an absent or null member, otherwise the text.
Result optional_text_at(const ConfigJson& object, std::string_view key, std::string_view where) {
  const auto member = object.find(key);
  // Returns C++ expression text rather than the value itself, so callers paste it directly into an
  // assignment.
  if (member == object.end() || member->is_null()) return std::string("std::nullopt");
  if (!member->is_string()) {
    return oriel::fail(std::string(where) + "." + std::string(key) + " must be a text or null");
  }
  return cpp_std_string(member->get<std::string>());
}

// An absent member reads as an empty object, so optional sections pass only_keys and fall back to
// defaults. The static keeps the returned reference valid after the call.
const ConfigJson& member_or_empty(const ConfigJson& object, std::string_view key) {
  static const ConfigJson empty = ConfigJson::object();
  const auto member = object.find(key);
  return member == object.end() ? empty : *member;
}

// Declares `name` in the enclosing scope, so each name can be used only once per function.
#define TRY_ASSIGN(name, expression) \
  auto name = (expression);          \
  if (!name) return oriel::fail(name.error())
#define TRY(expression) \
  if (auto done = (expression); !done) return oriel::fail(done.error())

Result windows_code(const ConfigJson& app, std::string& helpers) {
  std::string code;
  const ConfigJson& windows = member_or_empty(app, "windows");
  // An absent windows member comes back from member_or_empty as {}. That empty object is therefore
  // accepted as "no windows"; any other non-list fails.
  if (!windows.is_array() && !(windows.is_object() && windows.empty())) {
    return oriel::fail("app.windows must be a list");
  }
  // Each window gets its own helper, named by index (window_0, window_1, ...), and is pushed in
  // file order.
  for (size_t i = 0; i < windows.size(); ++i) {
    TRY_ASSIGN(statements, window_statements(windows[i]));
    const std::string function = "window_" + std::to_string(i);
    helpers += "oriel::WindowConfig " + function + "() {\n  oriel::WindowConfig window;\n" +
               *statements + "  return window;\n}\n\n";
    code += "  config.app.windows.push_back(" + function + "());\n";
  }
  return code;
}

Result security_code(const ConfigJson& app) {
  const ConfigJson& security = member_or_empty(app, "security");
  TRY(only_keys(security, "app.security", {"csp", "devCsp", "globalScriptInterface"}));
  TRY_ASSIGN(csp, optional_text_at(security, "csp", "app.security"));
  TRY_ASSIGN(dev_csp, optional_text_at(security, "devCsp", "app.security"));
  bool global_interface = false;
  // globalScriptInterface defaults to false when absent; when present it must be a boolean.
  if (const auto member = security.find("globalScriptInterface"); member != security.end()) {
    if (!member->is_boolean()) return oriel::fail("app.security.globalScriptInterface: bool");
    global_interface = member->get<bool>();
  }
  return "  config.app.security.csp = " + *csp + ";\n  config.app.security.dev_csp = " + *dev_csp +
         ";\n  config.app.security.global_script_interface = " +
         (global_interface ? "true" : "false") + ";\n";
}

Result build_code(const ConfigJson& build, const std::optional<std::string>& dev_url_override) {
  TRY(only_keys(build, "build", {"devUrl", "frontendDist"}));
  std::string code;
  std::optional<std::string> dev_url = dev_url_override;
  // A --dev-url override wins without the file's devUrl being read or checked at all. A null
  // devUrl is treated as absent.
  if (!dev_url && build.contains("devUrl") && !build["devUrl"].is_null()) {
    TRY_ASSIGN(text, text_at(build, "devUrl", "build"));
    dev_url = *text;
  }
  if (dev_url) {
    // The address is parsed only at run time through unwrap, so text that does not parse is still
    // accepted here.
    code += "  config.build.dev_url = unwrap(oriel::Url::parse(" + cpp_string_literal(*dev_url) +
            "));\n";
  }
  TRY_ASSIGN(frontend_dist, optional_text_at(build, "frontendDist", "build"));
  code += "  config.build.frontend_dist = " + *frontend_dist + ";\n";
  return code;
}

Result bundle_code(const ConfigJson& bundle) {
  TRY(only_keys(bundle, "bundle", {"icon"}));
  std::string code = "  config.bundle.icons = {";
  const ConfigJson& icons = member_or_empty(bundle, "icon");
  // size() is 0 for the empty-object default, so a missing icon emits "{}". A string, or an object
  // with members, has a nonzero size and fails the list check on the first element.
  for (size_t i = 0; i < icons.size(); ++i) {
    if (!icons.is_array() || !icons[i].is_string()) {
      return oriel::fail("bundle.icon must be a list of paths");
    }
    // For example, ["a.png", "b.png"] becomes {std::string("a.png"), std::string("b.png")}.
    code += (i ? ", " : "") + cpp_std_string(icons[i].get<std::string>());
  }
  // The remaining bundle settings keep the shell's defaults.
  return code + "};\n";
}

Result facilities_code(const ConfigJson& facilities) {
  if (!facilities.is_object()) return oriel::fail("facilities must be an object");
  std::string code;
  for (const auto& [name, settings] : facilities.items()) {
    // Only "updater" settings are checked here; every other facility is copied through as a JSON
    // expression without checks.
    if (name == "updater") TRY(check_update_settings(settings));
    code += "  config.facilities.emplace(" + cpp_std_string(name) + ", " +
            json_expression(settings) + ");\n";
  }
  return code;
}

Result package_code(const ConfigJson& config) {
  const ConfigJson& package = member_or_empty(config, "package");
  TRY(only_keys(package, "package", {"name", "authors", "description"}));
  // productName and version come from the top level of the configuration, not from the package
  // section.
  TRY_ASSIGN(product_name, text_at(config, "productName", "config"));
  TRY_ASSIGN(version, text_at(config, "version", "config"));
  TRY_ASSIGN(name, text_at(package, "name", "package"));
  TRY_ASSIGN(authors, text_at(package, "authors", "package"));
  TRY_ASSIGN(description, text_at(package, "description", "package"));
  // The version string is parsed at run time through unwrap, like the development address.
  return "oriel::PackageInfo build_package_info() {\n"
         "  return {\n"
         "      .name = " +
         cpp_string_literal(*product_name) +
         ",\n"
         "      .version = unwrap(oriel::Version::parse(" +
         cpp_string_literal(*version) +
         ")),\n"
         "      .authors = " +
         cpp_string_literal(*authors) +
         ",\n"
         "      .description = " +
         cpp_string_literal(*description) +
         ",\n"
         "      .package_name = " +
         cpp_string_literal(*name) +
         ",\n"
         "  };\n}\n";
}

}  // namespace

oriel::Expected<std::string> config_source(const ConfigOptions& options) {
  TRY_ASSIGN(text, read_file(options.config_file));
  // With exceptions off, malformed text yields a discarded value, which is checked on the next
  // line.
  ConfigJson config = ConfigJson::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (config.is_discarded()) return oriel::fail(options.config_file.string() + " is not JSON");
  TRY(only_keys(
      config, "config",
      {"productName", "version", "identifier", "package", "app", "build", "bundle", "facilities"}));
  // Substitution runs over the whole tree before any section is read. Every "$NAME" text, even in
  // a section that is not emitted, must therefore have a setting.
  TRY(substitute_settings(config, options.settings));

  const ConfigJson& app = member_or_empty(config, "app");
  TRY(only_keys(app, "app", {"windows", "security"}));
  TRY_ASSIGN(product_name, text_at(config, "productName", "config"));
  TRY_ASSIGN(version, text_at(config, "version", "config"));
  TRY_ASSIGN(identifier, text_at(config, "identifier", "config"));
  std::string helpers;
  // windows_code appends to `helpers`, and those functions are emitted ahead of build_config so
  // they are defined before they are used.
  TRY_ASSIGN(windows, windows_code(app, helpers));
  TRY_ASSIGN(security, security_code(app));
  TRY_ASSIGN(build, build_code(member_or_empty(config, "build"), options.dev_url_override));
  TRY_ASSIGN(bundle, bundle_code(member_or_empty(config, "bundle")));
  TRY_ASSIGN(facilities, facilities_code(member_or_empty(config, "facilities")));
  TRY_ASSIGN(package, package_code(config));

  std::string out = generated_banner(options.config_file.filename().string());
  out += "#include \"context/generated.h\"\n#include \"context/unwrap.h\"\n\n";
  out += "namespace solvaren::generated {\nnamespace {\n\n" + helpers + "}  // namespace\n\n";
  out += "oriel::Config build_config() {\n  oriel::Config config;\n";
  out += "  config.product_name = " + cpp_std_string(*product_name) + ";\n";
  out += "  config.version = " + cpp_std_string(*version) + ";\n";
  out += "  config.identifier = " + cpp_std_string(*identifier) + ";\n";
  // Statements appear in this fixed order inside build_config, so facilities are placed after the
  // bundle icons.
  out += *windows + *security + *build + *bundle + *facilities;
  out += "  return config;\n}\n\n" + *package + "\n}  // namespace solvaren::generated\n";
  return out;
}

}  // namespace solvaren::tools
