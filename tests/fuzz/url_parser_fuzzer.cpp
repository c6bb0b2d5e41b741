// Fuzz target: the URL parser. Any input either fails to parse or parses to an address that
// parses again to itself, with components that are slices of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "oriel/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  auto url = oriel::Url::parse(input);
  if (!url) return 0;
  auto again = oriel::Url::parse(url->href());
  if (!again || again->href() != url->href()) std::abort();
  // Every component lies inside the serialisation.
  const std::string& href = url->href();
  for (std::string_view part : {url->scheme(), url->username(), url->password(), url->host(),
                                url->path(), url->query(), url->fragment()}) {
    if (!part.empty() &&
        (part.data() < href.data() || part.data() + part.size() > href.data() + href.size())) {
      std::abort();
    }
  }
  // Relative resolution against the parsed address must not fail in unexpected ways either.
  (void)oriel::Url::parse(input, *url);
  return 0;
}
