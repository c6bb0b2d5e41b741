// gen_acl: expands the permission manifests and the capabilities of config/ into C++ that lays
// down the manifest map and the resolved grants (solvaren::generated::build_manifest_map and
// build_resolved_grants). A capability that names a permission or set that does not exist, or
// a manifest that is not well formed, fails the build.
//
// Usage: gen_acl --output FILE --manifests FILE... --capabilities FILE...
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

struct Permission {
  std::vector<std::string> allowed;
  std::vector<std::string> denied;
};

struct Manifest {
  std::string key;
  std::map<std::string, Permission> permissions;  // byte order: "allow-" before "deny-"
  std::vector<std::string> default_members;       // stored order
};

struct Capability {
  std::string identifier;
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  bool packaged_pages = false;
  std::vector<std::string> remote_urls;
  std::vector<std::string> permissions;
};

// One grant of a command key: the capability it comes from and its origin.
struct GrantEntry {
  size_t capability;
  bool packaged;
  std::string pattern;  // remote only
  bool operator==(const GrantEntry& other) const {
    return capability == other.capability && packaged == other.packaged && pattern == other.pattern;
  }
};

[[noreturn]] void die(const std::string& message) {
  throw std::runtime_error(message);
}

Json read_json(const std::string& path) {
  std::ifstream file(path);
  if (!file) die("cannot read " + path);
  try {
    return Json::parse(file);
  } catch (const Json::exception& error) {
    die(path + ": " + error.what());
  }
}

std::vector<std::string> string_list(const Json& document, const char* field,
                                     const std::string& path, bool required = true) {
  if (!document.contains(field)) {
    if (required) die(path + ": missing \"" + field + "\"");
    return {};
  }
  std::vector<std::string> out;
  for (const Json& item : document.at(field)) {
    if (!item.is_string()) die(path + ": \"" + field + "\" holds a value that is not a text");
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::string permission_name(const std::string& prefix, std::string command) {
  for (char& c : command) {
    if (c == '_') c = '-';
  }
  return prefix + command;
}

Manifest load_manifest(const std::string& path) {
  const Json document = read_json(path);
  Manifest manifest;
  manifest.key = document.at("manifest").get<std::string>();
  // Two permissions per command.
  std::set<std::string> commands;
  for (const std::string& command : string_list(document, "commands", path)) {
    if (!commands.insert(command).second) die(path + ": command " + command + " twice");
    manifest.permissions[permission_name("allow-", command)].allowed.push_back(command);
    manifest.permissions[permission_name("deny-", command)].denied.push_back(command);
  }
  // Permissions that name no command of their own.
  if (document.contains("extra_permissions")) {
    for (const Json& extra : document.at("extra_permissions")) {
      const std::string identifier = extra.at("identifier").get<std::string>();
      if (manifest.permissions.count(identifier))
        die(path + ": permission " + identifier + " twice");
      Permission& permission = manifest.permissions[identifier];
      permission.allowed = string_list(extra, "allow", path, false);
      permission.denied = string_list(extra, "deny", path, false);
      for (const auto* list : {&permission.allowed, &permission.denied}) {
        for (const std::string& command : *list) {
          if (!commands.count(command)) {
            die(path + ": permission " + identifier + " names unknown command " + command);
          }
        }
      }
    }
  }
  manifest.default_members = string_list(document, "default", path);
  return manifest;
}

Capability load_capability(const std::string& path) {
  const Json document = read_json(path);
  Capability capability;
  capability.identifier = document.at("identifier").get<std::string>();
  capability.windows = string_list(document, "windows", path, false);
  capability.webviews = string_list(document, "webviews", path, false);
  capability.packaged_pages = document.value("packaged_pages", false);
  capability.remote_urls = string_list(document, "remote_urls", path, false);
  capability.permissions = string_list(document, "permissions", path);
  if (!capability.packaged_pages && capability.remote_urls.empty()) {
    die(path + ": the capability applies to no origin");
  }
  if (capability.windows.empty() && capability.webviews.empty()) {
    die(path + ": the capability applies to no window or webview");
  }
  return capability;
}

class Expander {
 public:
  explicit Expander(const std::map<std::string, Manifest>& manifests) : manifests_(manifests) {}

  // Appends the command keys that `reference` ("<manifest>:<permission or set>") allows and
  // denies, in order. `context` names where the reference comes from, for errors.
  void expand(const std::string& reference, const std::string& context,
              std::vector<std::string>& allowed, std::vector<std::string>& denied,
              int depth = 0) const {
    if (depth > 16) die(context + ": sets refer to each other in a cycle at " + reference);
    const size_t colon = reference.rfind(':');
    if (colon == std::string::npos) die(context + ": reference without a manifest: " + reference);
    const std::string key = reference.substr(0, colon);
    const std::string identifier = reference.substr(colon + 1);
    const auto manifest = manifests_.find(key);
    if (manifest == manifests_.end()) {
      die(context + ": " + reference + " names manifest \"" + key + "\", which does not exist");
    }
    if (identifier == "default") {
      for (const std::string& member : manifest->second.default_members) {
        const std::string qualified =
            member.find(':') == std::string::npos ? key + ":" + member : member;
        expand(qualified, key + ":default", allowed, denied, depth + 1);
      }
      return;
    }
    const auto permission = manifest->second.permissions.find(identifier);
    if (permission == manifest->second.permissions.end()) {
      die(context + ": permission or set \"" + reference + "\" does not exist");
    }
    const std::string area = key.rfind("core:", 0) == 0 ? key.substr(5) : key;
    for (const std::string& command : permission->second.allowed) {
      allowed.push_back("plugin:" + area + "|" + command);
    }
    for (const std::string& command : permission->second.denied) {
      denied.push_back("plugin:" + area + "|" + command);
    }
  }

 private:
  const std::map<std::string, Manifest>& manifests_;
};

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string text_list(const std::vector<std::string>& items) {
  std::string out = "{";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + quoted(items[i]);
  return out + "}";
}

void write_output(const std::string& path, const std::map<std::string, Manifest>& manifests,
                  const std::vector<Capability>& capabilities,
                  const std::map<std::string, std::vector<GrantEntry>>& allowed,
                  const std::map<std::string, std::vector<GrantEntry>>& denied) {
  std::string out;
  out += "// Generated by tools/gen_acl from config/permissions and config/capabilities.\n";
  out += "// Do not edit: change the configuration instead.\n";
  out += "#include <initializer_list>\n#include <map>\n#include <memory>\n#include <string>\n\n";
  out += "#include \"context/generated.h\"\n#include \"context/unwrap.h\"\n\n";
  out += "namespace solvaren::generated {\nnamespace {\n\n";
  out += "using oriel::acl::Grant;\nusing oriel::acl::Manifest;\nusing oriel::acl::Permission;\n\n";
  out +=
      "void add_permission(Manifest& manifest, const char* identifier,\n"
      "                    std::initializer_list<const char*> allowed,\n"
      "                    std::initializer_list<const char*> denied) {\n"
      "  Permission permission;\n"
      "  permission.identifier = identifier;\n"
      "  permission.commands_allow.assign(allowed.begin(), allowed.end());\n"
      "  permission.commands_deny.assign(denied.begin(), denied.end());\n"
      "  manifest.permissions.emplace(identifier, std::move(permission));\n"
      "}\n\n";
  // Grant lists: each distinct list is written once.
  std::vector<std::vector<GrantEntry>> lists;
  const auto list_index = [&lists](const std::vector<GrantEntry>& list) {
    for (size_t i = 0; i < lists.size(); ++i) {
      if (lists[i] == list) return i;
    }
    lists.push_back(list);
    return lists.size() - 1;
  };
  std::vector<std::pair<std::string, size_t>> allowed_rows, denied_rows;
  for (const auto& [key, list] : allowed) allowed_rows.emplace_back(key, list_index(list));
  for (const auto& [key, list] : denied) denied_rows.emplace_back(key, list_index(list));

  out +=
      "// Compiles the patterns of the grants: the label globs of each grant, and each remote\n"
      "// URL pattern once, shared by the grants that name it. A pattern that does not parse\n"
      "// ends the context build.\n"
      "class GrantMaker {\n"
      " public:\n"
      "  Grant make(bool packaged, const char* pattern, std::initializer_list<const char*> "
      "windows,\n"
      "             std::initializer_list<const char*> webviews) {\n"
      "    Grant grant;\n"
      "    grant.origin.packaged = packaged;\n"
      "    if (!packaged) {\n"
      "      grant.origin.pattern_text = pattern;\n"
      "      auto& compiled = patterns_[pattern];\n"
      "      if (!compiled) {\n"
      "        compiled = std::make_shared<const oriel::UrlPattern>(\n"
      "            unwrap(oriel::compile_grant_pattern(pattern)));\n"
      "      }\n"
      "      grant.origin.pattern = compiled;\n"
      "    }\n"
      "    for (const char* window : windows) "
      "grant.windows.push_back(unwrap(oriel::Glob::parse(window)));\n"
      "    for (const char* webview : webviews) "
      "grant.webviews.push_back(unwrap(oriel::Glob::parse(webview)));\n"
      "    return grant;\n"
      "  }\n\n"
      " private:\n"
      "  std::map<std::string, std::shared_ptr<const oriel::UrlPattern>> patterns_;\n"
      "};\n\n";
  for (size_t i = 0; i < lists.size(); ++i) {
    out += "std::vector<Grant> grant_list_" + std::to_string(i) + "(GrantMaker& maker) {\n";
    out += "  std::vector<Grant> grants;\n";
    for (const GrantEntry& entry : lists[i]) {
      const Capability& capability = capabilities[entry.capability];
      out += "  grants.push_back(maker.make(" + std::string(entry.packaged ? "true" : "false") +
             ", " + (entry.packaged ? std::string("nullptr") : quoted(entry.pattern)) + ", " +
             text_list(capability.windows) + ", " + text_list(capability.webviews) + "));  // " +
             capability.identifier + "\n";
    }
    out += "  return grants;\n}\n\n";
  }
  out += "}  // namespace\n\n";

  out += "oriel::acl::ManifestMap build_manifest_map() {\n  oriel::acl::ManifestMap map;\n";
  for (const auto& [key, manifest] : manifests) {
    out += "  {\n    Manifest manifest;\n";
    for (const auto& [identifier, permission] : manifest.permissions) {
      out += "    add_permission(manifest, " + quoted(identifier) + ", " +
             text_list(permission.allowed) + ", " + text_list(permission.denied) + ");\n";
    }
    out += "    manifest.default_set = oriel::acl::PermissionSet{\"default\", \"\", " +
           text_list(manifest.default_members) + "};\n";
    out += "    map.emplace(" + quoted(key) + ", std::move(manifest));\n  }\n";
  }
  out += "  return map;\n}\n\n";

  out += "oriel::acl::ResolvedGrants build_resolved_grants() {\n";
  out += "  oriel::acl::ResolvedGrants grants;\n  GrantMaker maker;\n";
  for (const auto& [key, index] : allowed_rows) {
    out += "  grants.allowed.emplace(" + quoted(key) + ", grant_list_" + std::to_string(index) +
           "(maker));\n";
  }
  for (const auto& [key, index] : denied_rows) {
    out += "  grants.denied.emplace(" + quoted(key) + ", grant_list_" + std::to_string(index) +
           "(maker));\n";
  }
  out += "  grants.has_app_manifest = false;\n  return grants;\n}\n\n";
  out += "}  // namespace solvaren::generated\n";

  // Only rewrite when the text changes, so unchanged configuration rebuilds nothing.
  std::ifstream existing(path, std::ios::binary);
  if (existing) {
    const std::string current((std::istreambuf_iterator<char>(existing)),
                              std::istreambuf_iterator<char>());
    if (current == out) return;
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file || !(file << out)) die("cannot write " + path);
}

int run(int argc, char** argv) {
  std::string output;
  std::vector<std::string> manifest_files, capability_files;
  std::vector<std::string>* list = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--output" && i + 1 < argc) {
      output = argv[++i];
      list = nullptr;
    } else if (arg == "--manifests") {
      list = &manifest_files;
    } else if (arg == "--capabilities") {
      list = &capability_files;
    } else if (list) {
      list->push_back(arg);
    } else {
      die("unexpected argument " + arg);
    }
  }
  if (output.empty() || manifest_files.empty() || capability_files.empty()) {
    die("usage: gen_acl --output FILE --manifests FILE... --capabilities FILE...");
  }

  std::map<std::string, Manifest> manifests;
  for (const std::string& path : manifest_files) {
    Manifest manifest = load_manifest(path);
    const std::string key = manifest.key;
    if (!manifests.emplace(key, std::move(manifest)).second)
      die(path + ": manifest " + key + " twice");
  }
  const Expander expander(manifests);
  // Every default set must resolve, whether a capability uses it or not.
  for (const auto& [key, manifest] : manifests) {
    std::vector<std::string> allowed, denied;
    expander.expand(key + ":default", "manifest " + key, allowed, denied);
    if (!denied.empty()) die("manifest " + key + ": its default set denies commands");
  }

  std::vector<Capability> capabilities;
  std::map<std::string, std::vector<GrantEntry>> allowed_table, denied_table;
  for (const std::string& path : capability_files) capabilities.push_back(load_capability(path));
  for (size_t index = 0; index < capabilities.size(); ++index) {
    const Capability& capability = capabilities[index];
    std::vector<std::string> allowed, denied;
    for (const std::string& reference : capability.permissions) {
      expander.expand(reference, "capability " + capability.identifier, allowed, denied);
    }
    // Each command once per capability, in the order the permissions reach it.
    const auto add = [&](const std::vector<std::string>& keys,
                         std::map<std::string, std::vector<GrantEntry>>& table) {
      std::set<std::string> seen;
      for (const std::string& key : keys) {
        if (!seen.insert(key).second) continue;
        auto& grants = table[key];
        if (capability.packaged_pages) grants.push_back({index, true, ""});
        for (const std::string& pattern : capability.remote_urls) {
          grants.push_back({index, false, pattern});
        }
      }
    };
    add(allowed, allowed_table);
    add(denied, denied_table);
  }
  write_output(output, manifests, capabilities, allowed_table, denied_table);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "gen_acl: " << error.what() << "\n";
    return 1;
  }
}
