#include "oriel/acl.h"

#include "oriel/packaged_address.h"

namespace oriel::acl {
namespace {

bool any_matches(const std::vector<Glob>& patterns, std::string_view label) {
  for (const Glob& pattern : patterns) {
    if (pattern.matches(label)) return true;
  }
  return false;
}

}  // namespace

RuntimeAuthority::RuntimeAuthority(ManifestMap manifests, ResolvedGrants grants)
    : manifests_(std::move(manifests)), grants_(std::move(grants)) {}

std::optional<std::vector<const Grant*>> RuntimeAuthority::resolve_access(
    std::string_view key, std::string_view window_label, std::string_view webview_label,
    const PageOrigin& origin) const {
  // 1. A denied command is refused.
  if (grants_.denied.find(key) != grants_.denied.end()) return std::nullopt;
  // 2. Exact lookup of the command key.
  const auto entry = grants_.allowed.find(key);
  if (entry == grants_.allowed.end()) return std::nullopt;
  // 3. The grants whose origin and labels both match. A remote page's address is parsed once:
  // page_origin_of has done it, or else it is done here when a remote grant is looked at.
  std::optional<Expected<Url>> own_parse;
  const Expected<Url>* page_url = origin.parsed_url ? &*origin.parsed_url : nullptr;
  std::vector<const Grant*> selected;
  for (const Grant& grant : entry->second) {
    bool origin_matches;
    if (grant.origin.packaged) {
      origin_matches = origin.packaged;
    } else if (origin.packaged || !grant.origin.pattern) {
      origin_matches = false;
    } else {
      if (page_url == nullptr) page_url = &own_parse.emplace(Url::parse(origin.url));
      origin_matches = page_url->has_value() && grant.origin.pattern->test(page_url->value());
    }
    if (!origin_matches) continue;
    if (any_matches(grant.webviews, webview_label) || any_matches(grant.windows, window_label)) {
      selected.push_back(&grant);
    }
  }
  // 4. Refused without a selected grant.
  if (selected.empty()) return std::nullopt;
  return selected;
}

PageOrigin page_origin_of(std::string_view page_url) {
  Expected<Url> parsed = Url::parse(page_url);
  if (parsed && is_packaged_url(*parsed)) return PageOrigin(true, {});
  return PageOrigin(false, std::string(page_url), std::move(parsed));
}

std::string not_allowed_message(std::string_view key) {
  return "Command " + std::string(key) + " not allowed by ACL";
}

}  // namespace oriel::acl
