// Access control of the command bridge: permission manifests, grants and the runtime
// authority that decides whether a page may call a shell or facility command.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "oriel/glob.h"
#include "oriel/json.h"
#include "oriel/url.h"
#include "oriel/url_pattern.h"

namespace oriel::acl {

struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> permissions;  // "allow-x", or "manifest:set" of another manifest
};

struct Permission {
  std::string identifier;
  std::vector<std::string> commands_allow;
  std::vector<std::string> commands_deny;
  std::optional<std::string> description;
  std::optional<std::vector<Json>> scope_allow;
  std::optional<std::vector<Json>> scope_deny;
  std::optional<std::vector<uint8_t>> platforms;
  std::optional<uint64_t> version;
};

// std::string orders bytewise (as unsigned char), a prefix before the longer key.
struct Manifest {
  std::optional<PermissionSet> default_set;
  std::map<std::string, Permission> permissions;
  std::map<std::string, PermissionSet> permission_sets;
  std::optional<Json> global_scope_schema;
};
using ManifestMap = std::map<std::string, Manifest>;

// Which pages a grant applies to.
struct GrantOrigin {
  bool packaged = true;                       // the shell's own compiled-in pages
  std::string pattern_text;                   // remote only
  std::shared_ptr<const UrlPattern> pattern;  // remote only, compiled at context build
};

struct Grant {
  GrantOrigin origin;
  std::vector<Glob> windows;
  std::vector<Glob> webviews;
  std::optional<uint64_t> scope_id;
};

// Command key to grants, in byte order; looked up with a string_view without a copy.
using GrantTable = std::map<std::string, std::vector<Grant>, std::less<>>;

struct ResolvedGrants {
  GrantTable allowed;
  GrantTable denied;
  std::map<uint64_t, std::vector<Json>> command_scopes;
  std::map<std::string, std::vector<Json>> global_scopes;
  bool has_app_manifest = false;
};

// The calling page, as the browser view reports it.
struct PageOrigin {
  PageOrigin() = default;
  // An origin without its parsed address: the access check reads a remote address itself.
  PageOrigin(bool is_packaged, std::string address)
      : packaged(is_packaged), url(std::move(address)) {}
  PageOrigin(bool is_packaged, std::string address, std::optional<Expected<Url>> parsed)
      : packaged(is_packaged), url(std::move(address)), parsed_url(std::move(parsed)) {}

  bool packaged = false;
  std::string url;  // full address of a remote page
  // The remote address as page_origin_of read it (an error when it does not parse).
  std::optional<Expected<Url>> parsed_url;
};

// The origin of a page at `page_url`: the packaged pages when the shell serves the address
// itself (see is_packaged_url), otherwise remote with the full address. The address is parsed
// once here, and a remote page keeps the result for the access check.
PageOrigin page_origin_of(std::string_view page_url);

class RuntimeAuthority {
 public:
  RuntimeAuthority(ManifestMap manifests, ResolvedGrants grants);

  // The access check: the grants that let this page call `key` from a window (and webview)
  // with these labels, or nothing when the call is refused. Keys compare byte for byte.
  std::optional<std::vector<const Grant*>> resolve_access(std::string_view key,
                                                          std::string_view window_label,
                                                          std::string_view webview_label,
                                                          const PageOrigin& origin) const;

  const ManifestMap& manifests() const { return manifests_; }
  const ResolvedGrants& grants() const { return grants_; }
  bool has_app_manifest() const { return grants_.has_app_manifest; }

 private:
  ManifestMap manifests_;
  ResolvedGrants grants_;
};

// The refusal text a page receives.
std::string not_allowed_message(std::string_view key);

}  // namespace oriel::acl
