#include "lib/kill_server_access.h"

#include "oriel/packaged_address.h"
#include "oriel/url.h"

namespace solvaren {

namespace {

// The origins of the served pages' grants: http://localhost:3456/* and
// http://localhost:3000/*, whatever the path, query and fragment.
bool is_served_page(const oriel::Url& url) {
  if (url.scheme() != "http" || url.host() != "localhost") return false;
  std::optional<uint16_t> port = url.port();
  return port == 3456 || port == 3000;
}

}  // namespace

bool may_call_kill_server(const oriel::Invocation& call) {
  if (call.window_label != "main") return false;
  if (oriel::packaged_page_path(call.url)) return true;
  oriel::Expected<oriel::Url> url = oriel::Url::parse(call.url);
  return url && is_served_page(*url);
}

}  // namespace solvaren
