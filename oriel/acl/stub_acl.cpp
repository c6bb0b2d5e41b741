// Placeholder until access control lands: every shell and facility command is refused.
#include "oriel/acl.h"

namespace oriel {
// Parsing never fails and keeps only the raw text, so a pattern is compared with the whole label
// as plain characters and wildcards carry no meaning.
Expected<Glob> Glob::parse(std::string_view pattern) {
  Glob glob;
  glob.pattern_ = std::string(pattern);
  return glob;
}
bool Glob::matches(std::string_view text) const { return text == pattern_; }

struct UrlPattern::Compiled {};
UrlPattern::UrlPattern(std::unique_ptr<Compiled> compiled) : compiled_(std::move(compiled)) {}
UrlPattern::~UrlPattern() = default;
UrlPattern::UrlPattern(UrlPattern&&) noexcept = default;
UrlPattern& UrlPattern::operator=(UrlPattern&&) noexcept = default;
// Every pattern parses, but both tests return false, so no remote origin ever matches.
Expected<UrlPattern> UrlPattern::parse(std::string_view, std::string_view) {
  return UrlPattern(std::make_unique<Compiled>());
}
bool UrlPattern::test(const Url&) const { return false; }
bool UrlPattern::test(std::string_view) const { return false; }

namespace acl {
RuntimeAuthority::RuntimeAuthority(ManifestMap manifests, ResolvedGrants grants)
    : manifests_(std::move(manifests)), grants_(std::move(grants)) {}
// Refuses every command, whatever its key, labels or origin.
std::optional<std::vector<const Grant*>> RuntimeAuthority::resolve_access(
    std::string_view, std::string_view, std::string_view, const PageOrigin&) const {
  return std::nullopt;
}
std::string not_allowed_message(std::string_view key) {
  return "Command " + std::string(key) + " not allowed by ACL";
}
}  // namespace acl
}  // namespace oriel
