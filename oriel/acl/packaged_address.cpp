/*
 * Recognises packaged-page addresses, which need the packaged scheme and host with no port and no
 * credentials, and gives the path of such an address, or "/" when that path is empty.
 */
#include "oriel/packaged_address.h"

#include "oriel/url.h"

namespace oriel {

bool is_packaged_url(const Url& url) {
  return url.scheme() == kPackagedScheme && url.host() == kPackagedHost && !url.port() &&
         url.username().empty() && url.password().empty();
}

std::optional<std::string> packaged_page_path(std::string_view address) {
  Expected<Url> url = Url::parse(address);
  if (!url || !is_packaged_url(*url)) return std::nullopt;
  if (url->path().empty()) return std::string("/");
  return std::string(url->path());
}

}  // namespace oriel
