// Placeholder until the URL parser lands: keeps the text as given.
#include "oriel/url.h"

namespace oriel {
// Accepts any input containing "://" and keeps it whole in href_; anything else fails as a
// relative URL.
Expected<Url> Url::parse(std::string_view input) {
  if (input.find("://") == std::string_view::npos) return fail("relative URL without a base");
  Url url;
  url.href_ = std::string(input);
  return url;
}
// The scheme is the text before the first ':', and parse always leaves one in href_.
std::string_view Url::scheme() const { return std::string_view(href_).substr(0, href_.find(':')); }
// The other components come back empty, and port_, has_query_ and has_fragment_ are not set
// anywhere here.
std::string_view Url::username() const { return {}; }
std::string_view Url::password() const { return {}; }
std::string_view Url::host() const { return {}; }
std::optional<uint16_t> Url::port() const { return port_; }
std::string_view Url::path() const { return {}; }
std::string_view Url::query() const { return {}; }
std::string_view Url::fragment() const { return {}; }
bool Url::has_query() const { return has_query_; }
bool Url::has_fragment() const { return has_fragment_; }
}  // namespace oriel
