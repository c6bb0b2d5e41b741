/*
 * Accepts text only when libcurl parses it as an absolute https address with a non-empty host. It
 * returns libcurl's re-serialised form of the address rather than the input.
 */
#include "updater/https_address.h"

#include <curl/curl.h>

#include <memory>

namespace oriel::update {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlStringDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using CurlString = std::unique_ptr<char, CurlStringDeleter>;

// Returns null when the part is absent or cannot be read; otherwise the text belongs to libcurl
// and is released with curl_free.
CurlString get_part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return nullptr;
  return CurlString(text);
}

}  // namespace

Expected<std::string> require_https_address(std::string_view text) {
  const std::string address(text);
  // An embedded NUL would cut the text that c_str hands to libcurl, so it is refused along with
  // empty text.
  if (address.empty() || address.find('\0') != std::string::npos)
    return fail("not an address: \"" + address + "\"");
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url) return fail("out of memory");
  // Without a guessed or default scheme: the text must name its own.
  if (curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK)
    return fail("not an address: \"" + address + "\"");
  CurlString scheme = get_part(url.get(), CURLUPART_SCHEME);
  if (!scheme || std::string_view(scheme.get()) != "https")
    return fail("only https addresses are accepted: \"" + address + "\"");
  CurlString host = get_part(url.get(), CURLUPART_HOST);
  if (!host || *host.get() == '\0') return fail("the address has no host: \"" + address + "\"");
  CurlString normalised = get_part(url.get(), CURLUPART_URL);
  if (!normalised) return fail("not an address: \"" + address + "\"");
  return std::string(normalised.get());
}

}  // namespace oriel::update
