/*
 * Turns the literal text of one URL pattern component into the form the URL parser would store for
 * that component, so that pattern text and real URLs compare on equal terms. Most functions run
 * `url::basic_parse` on a scratch `UrlRecord`, either as a whole URL or with a state override that
 * starts the parser inside one component, and then read that component back. Username and password
 * are only percent-encoded, and IPv6 hostnames are checked character by character. Empty input
 * gives an empty result for all but the username and password, and every parse failure becomes a
 * message from `invalid` naming the component and the offending value.
 */
#include "url_pattern_canon.h"

#include "url_percent.h"
#include "url_record.h"

namespace oriel::url_pattern {
namespace {

// Builds messages of the form `invalid port "x1": not a number`, with the component name, the
// quoted input and the reason.
Unexpected<std::string> invalid(std::string_view what, std::string_view value,
                                std::string_view reason) {
  return fail("invalid " + std::string(what) + " \"" + std::string(value) +
              "\": " + std::string(reason));
}

}  // namespace

// A scheme can only be parsed as part of a full URL, so a throwaway authority is appended. The
// scheme the parser records is returned, and text the parser rejects as a scheme becomes an error.
Expected<std::string> canonicalize_protocol(std::string_view value) {
  if (value.empty()) return std::string();
  url::UrlRecord dummy;
  if (auto failure = url::basic_parse(std::string(value) + "://dummy.test", nullptr, dummy)) {
    return invalid("protocol", value, failure->reason);
  }
  return dummy.scheme;
}

// Uses the same userinfo encode set as the password, so both components of the credentials are
// escaped alike.
Expected<std::string> canonicalize_username(std::string_view value) {
  return url::percent_encode(value, url::EncodeSet::kUserinfo);
}

Expected<std::string> canonicalize_password(std::string_view value) {
  return url::percent_encode(value, url::EncodeSet::kUserinfo);
}

Expected<std::string> canonicalize_hostname(std::string_view value) {
  if (value.empty()) return std::string();
  // The parser would stop at a separator and keep only what came before it; a hostname
  // pattern with one is an error instead.
  if (value.find_first_of("\t\n\r #/:<>?@[\\]^|") != std::string_view::npos) {
    return invalid("hostname", value, "forbidden code point");
  }
  url::UrlRecord dummy;
  // The hostname state override parses only a host. An empty host on the record yields an empty
  // string rather than an error.
  if (auto failure = url::basic_parse(value, nullptr, dummy, url::StateOverride::kHostname)) {
    return invalid("hostname", value, failure->reason);
  }
  return dummy.host.value_or("");
}

// Checks only the allowed characters (hex digits, brackets and colons) and not the address
// structure, so "[1::2::3]" passes. Uppercase hex is folded to lowercase, for example "[::AB]"
// becomes "[::ab]".
Expected<std::string> canonicalize_ipv6_hostname(std::string_view value) {
  std::string result;
  for (char c : value) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '[' && c != ']' && c != ':') {
      return invalid("IPv6 hostname", value, "unexpected character");
    }
    result += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return result;
}

// When a protocol is given it is placed on the scratch record before parsing. If the parser then
// leaves the port unset, for example because the value is that scheme's default, the result is an
// empty string.
Expected<std::string> canonicalize_port(std::string_view value,
                                        std::optional<std::string_view> protocol) {
  if (value.empty()) return std::string();
  // The parser would keep the digits before anything else; a port pattern is digits only.
  if (value.find_first_not_of("0123456789") != std::string_view::npos) {
    return invalid("port", value, "not a number");
  }
  url::UrlRecord dummy;
  if (protocol) dummy.scheme = std::string(*protocol);
  if (auto failure = url::basic_parse(value, nullptr, dummy, url::StateOverride::kPort)) {
    return invalid("port", value, failure->reason);
  }
  // The result is the parsed number printed back in decimal, so "08080" becomes "8080".
  return dummy.port ? std::to_string(*dummy.port) : std::string();
}

// Trace for "foo": the text becomes "/-foo", is parsed and serialized as "/-foo", and after the
// first two characters are erased it is "foo" again. For "/a/../b" the leading slash is kept,
// nothing is added, and dot segments resolve to give "/b".
Expected<std::string> canonicalize_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  const bool leading_slash = value.front() == '/';
  // Without a slash of its own, the piece gets a fake first segment "/-" (the parser would
  // otherwise add a slash, and "-" keeps a leading dot from reading as "/.").
  std::string modified = leading_slash ? std::string() : std::string("/-");
  modified += value;
  url::UrlRecord dummy;
  if (auto failure = url::basic_parse(modified, nullptr, dummy, url::StateOverride::kPathStart)) {
    return invalid("pathname", value, failure->reason);
  }
  std::string result = url::serialize_path(dummy);
  if (!leading_slash) result.erase(0, 2);
  return result;
}

Expected<std::string> canonicalize_opaque_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  url::UrlRecord dummy;
  // The opaque-path flag must be set before parsing so that the override follows the rules for
  // paths without segments, as in "mailto:" style URLs.
  dummy.has_opaque_path = true;
  if (auto failure = url::basic_parse(value, nullptr, dummy, url::StateOverride::kOpaquePath)) {
    return invalid("opaque pathname", value, failure->reason);
  }
  return url::serialize_path(dummy);
}

Expected<std::string> canonicalize_search(std::string_view value) {
  if (value.empty()) return std::string();
  url::UrlRecord dummy;
  // The query starts as an empty string so the query override has a value to append to. The
  // returned text carries no leading '?'.
  dummy.query = "";
  if (auto failure = url::basic_parse(value, nullptr, dummy, url::StateOverride::kQuery)) {
    return invalid("search", value, failure->reason);
  }
  return dummy.query.value_or("");
}

Expected<std::string> canonicalize_hash(std::string_view value) {
  if (value.empty()) return std::string();
  url::UrlRecord dummy;
  // The fragment is pre-set to empty so the fragment override has somewhere to append. The
  // returned text carries no leading '#'.
  dummy.fragment = "";
  if (auto failure = url::basic_parse(value, nullptr, dummy, url::StateOverride::kFragment)) {
    return invalid("hash", value, failure->reason);
  }
  return dummy.fragment.value_or("");
}

}  // namespace oriel::url_pattern
