// The URL record of the URL standard and the basic URL parser that fills it. Internal to the
// access-control library: the URL-pattern code needs the parser's state overrides and the
// record's parts before they are serialised.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oriel::url {

struct UrlRecord {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;  // serialised host; null when the URL has none
  std::optional<uint16_t> port;     // null for a missing or default port
  bool has_opaque_path = false;
  std::string opaque_path;        // used when has_opaque_path
  std::vector<std::string> path;  // segments otherwise
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool is_special() const;
  bool includes_credentials() const { return !username.empty() || !password.empty(); }
};

// The parser states that callers may start in (the standard's "state override").
enum class StateOverride {
  kNone,
  kHostname,
  kPort,
  kPathStart,
  kOpaquePath,
  kQuery,
  kFragment,
};

bool is_special_scheme(std::string_view scheme);
std::optional<uint16_t> default_port(std::string_view scheme);

// Basic URL parser. Without a state override it parses `input` into a fresh record (relative
// to `base` when given) and returns it; with one, it changes `url` in place. On failure it
// returns a short description of what failed.
struct ParseFailure {
  std::string reason;
};
std::optional<ParseFailure> basic_parse(std::string_view input, const UrlRecord* base,
                                        UrlRecord& url,
                                        StateOverride state_override = StateOverride::kNone);

// URL path serialiser.
std::string serialize_path(const UrlRecord& url);
// URL serialiser.
std::string serialize(const UrlRecord& url, bool exclude_fragment = false);

}  // namespace oriel::url
