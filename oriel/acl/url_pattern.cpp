// URL pattern creation and matching.
#include "oriel/url_pattern.h"

#include <array>

#include "url_pattern_canon.h"
#include "url_pattern_init.h"
#include "url_pattern_matcher.h"
#include "url_pattern_parts.h"
#include "url_record.h"

namespace oriel {
namespace {

using url_pattern::ComponentMatcher;
using url_pattern::EncodingCallback;
using url_pattern::Init;
using url_pattern::Options;

// Compiled form of one URL component. `pattern_string` is the normalized text regenerated from the
// parsed parts, which is what the accessors return, and not the caller's input.
// `has_regexp_groups` records whether any part was a regular-expression group.
struct Component {
  std::string pattern_string;
  ComponentMatcher matcher;
  bool has_regexp_groups = false;
};

// Compile a component.
Expected<Component> compile_component(std::string_view input, const EncodingCallback& encode,
                                      const Options& options) {
  // Literal text in the pattern is passed through `encode` while parsing, so fixed pieces are
  // compared in canonical form. A failure from parsing or from compiling the matcher is passed
  // back unchanged.
  auto parts = url_pattern::parse_pattern_string(input, options, encode);
  if (!parts) return fail(parts.error());
  auto matcher = ComponentMatcher::compile(*parts, options);
  if (!matcher) return fail(matcher.error());
  Component component{url_pattern::generate_pattern_string(*parts, options), std::move(*matcher),
                      false};
  // A single regexp part anywhere in the component is enough to set the flag.
  for (const auto& part : *parts) {
    if (part.type == url_pattern::PartType::kRegexp) component.has_regexp_groups = true;
  }
  return component;
}

// Protocol component matches a special scheme.
bool matches_special_scheme(const ComponentMatcher& protocol) {
  // Tries each special scheme name against the compiled protocol matcher, so a pattern that can
  // match any one of them, such as the "*" wildcard, counts as special.
  for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
    if (protocol.matches(scheme)) return true;
  }
  return false;
}

// Used as a callback while the constructor string is being split. It compiles the candidate
// protocol text with default options so the splitter can tell whether the pattern is special, and
// a compile error is returned as an error.
Expected<bool> protocol_pattern_matches_special_scheme(std::string_view protocol_pattern) {
  auto component = compile_component(protocol_pattern, url_pattern::canonicalize_protocol,
                                     url_pattern::default_options());
  if (!component) return fail(component.error());
  return matches_special_scheme(component->matcher);
}

// Hostname pattern is an IPv6 address.
bool hostname_pattern_is_ipv6(std::string_view input) {
  // Treats the text as an IPv6 literal when it starts with '[', or with '{' or '\\' followed by
  // '['. Because of the size check a lone "[" is not treated as IPv6.
  if (input.size() < 2) return false;
  return input[0] == '[' || ((input[0] == '{' || input[0] == '\\') && input[1] == '[');
}

// Is an absolute pathname (for patterns).
bool is_absolute_pathname(std::string_view input) {
  // "/x", "\\/x" and "{/x}" count as absolute, while "x" and an empty string do not. The result
  // decides whether a pathname is joined onto the base URL's directory.
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (input.size() < 2) return false;
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

// Process a URLPatternInit, for a pattern.
Expected<Init> process_init(const Init& init) {
  Init result;
  if (init.base_url) {
    url::UrlRecord base;
    if (auto failure = url::basic_parse(*init.base_url, nullptr, base)) {
      return fail("invalid base URL \"" + *init.base_url + "\": " + failure->reason);
    }
    const auto escape = url_pattern::escape_pattern_string;
    if (!init.protocol) result.protocol = escape(base.scheme);
    if (!init.protocol && !init.hostname) result.hostname = escape(base.host.value_or(""));
    if (!init.protocol && !init.hostname && !init.port) {
      result.port = base.port ? std::to_string(*base.port) : std::string();
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname) {
      result.pathname = escape(url::serialize_path(base));
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search) {
      result.search = escape(base.query.value_or(""));
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search &&
        !init.hash) {
      result.hash = escape(base.fragment.value_or(""));
    }
    // Trace for base path "/a/b" and pathname "c": the last '/' is at index 2, so the result is
    // "/a/" + "c" = "/a/c". If the base path has no slash, the pathname is kept as given. A base
    // with an opaque path is never joined.
    if (init.pathname && !base.has_opaque_path && !is_absolute_pathname(*init.pathname)) {
      // A relative path continues the base URL's directory.
      const std::string base_path = escape(url::serialize_path(base));
      const size_t slash = base_path.rfind('/');
      result.pathname = *init.pathname;
      if (slash != std::string::npos)
        result.pathname = base_path.substr(0, slash + 1) + *init.pathname;
    }
  }
  // Explicit values replace anything inherited. A trailing ':' on the protocol and a leading '?'
  // or '#' on the search or hash is dropped, so "https:" becomes "https".
  if (init.protocol) {
    std::string protocol = *init.protocol;
    if (!protocol.empty() && protocol.back() == ':') protocol.pop_back();
    result.protocol = std::move(protocol);
  }
  if (init.username) result.username = init.username;
  if (init.password) result.password = init.password;
  if (init.hostname) result.hostname = init.hostname;
  if (init.port) result.port = init.port;
  // Skipped when the relative-path join above has already produced the pathname.
  if (init.pathname && !result.pathname) result.pathname = init.pathname;
  if (init.search) {
    std::string search = *init.search;
    if (!search.empty() && search.front() == '?') search.erase(0, 1);
    result.search = std::move(search);
  }
  if (init.hash) {
    std::string hash = *init.hash;
    if (!hash.empty() && hash.front() == '#') hash.erase(0, 1);
    result.hash = std::move(hash);
  }
  return result;
}

// True only when the scheme has a default port and the text is exactly its decimal form. For
// example "https" with "443" is true, while "0443" is false.
bool is_default_port_text(std::string_view scheme, std::string_view port) {
  const auto default_port = url::default_port(scheme);
  return default_port && port == std::to_string(*default_port);
}

}  // namespace

// One entry per URL component, always indexed through `ComponentIndex`, whose order must stay in
// step with this array.
struct UrlPattern::Compiled {
  std::array<Component, 8> components;  // protocol, username, password, hostname, port,
                                        // pathname, search, hash
};

namespace {

enum ComponentIndex {
  kProtocol,
  kUsername,
  kPassword,
  kHostname,
  kPort,
  kPathname,
  kSearch,
  kHash
};

// Create a URL pattern from processed component texts.
Expected<std::unique_ptr<UrlPattern::Compiled>> create(const Init& input,
                                                       UrlPatternOptions options) {
  auto processed = process_init(input);
  if (!processed) return fail(processed.error());
  Init& init = *processed;
  for (auto* field : {&init.protocol, &init.username, &init.password, &init.hostname, &init.port,
                      &init.pathname, &init.search, &init.hash}) {
    if (!*field) *field = "*";
  }
  if (url::is_special_scheme(*init.protocol) && is_default_port_text(*init.protocol, *init.port)) {
    init.port = "";
  }
  auto compiled = std::make_unique<UrlPattern::Compiled>();
  auto& components = compiled->components;
  // Only pathname, search and hash honour `ignore_case`. Protocol, username, password, hostname
  // and port always compile with the default options.
  const Options defaults = url_pattern::default_options();
  Options compile_options = defaults;
  compile_options.ignore_case = options.ignore_case;

  // Stores a compiled component or returns its error message. Chaining calls with `||` stops at
  // the first failure, and that message is what `create` reports.
  const auto set = [&components](ComponentIndex index,
                                 Expected<Component> component) -> std::optional<std::string> {
    if (!component) return component.error();
    components[index] = std::move(*component);
    return std::nullopt;
  };
  std::optional<std::string> error;
  // The port canonicalizer is wrapped in a lambda because it also takes an optional protocol,
  // which is left unset here. The hostname encoder is chosen from the pattern text, so that
  // bracketed IPv6 patterns skip the ordinary host parser.
  if ((error = set(kProtocol, compile_component(*init.protocol, url_pattern::canonicalize_protocol,
                                                defaults))) ||
      (error = set(kUsername, compile_component(*init.username, url_pattern::canonicalize_username,
                                                defaults))) ||
      (error = set(kPassword, compile_component(*init.password, url_pattern::canonicalize_password,
                                                defaults))) ||
      (error = set(kHostname,
                   compile_component(*init.hostname,
                                     hostname_pattern_is_ipv6(*init.hostname)
                                         ? EncodingCallback(url_pattern::canonicalize_ipv6_hostname)
                                         : EncodingCallback(url_pattern::canonicalize_hostname),
                                     url_pattern::hostname_options()))) ||
      (error = set(kPort,
                   compile_component(
                       *init.port,
                       [](std::string_view value) { return url_pattern::canonicalize_port(value); },
                       defaults)))) {
    return fail(*error);
  }
  // The choice of pathname canonicalizer depends on the compiled protocol matcher, so the protocol
  // must be compiled before this point. Hierarchical paths use the pathname options, and all other
  // paths are canonicalized as opaque.
  if (matches_special_scheme(components[kProtocol].matcher)) {
    Options path_options = url_pattern::pathname_options();
    path_options.ignore_case = options.ignore_case;
    error = set(kPathname, compile_component(*init.pathname, url_pattern::canonicalize_pathname,
                                             path_options));
  } else {
    error =
        set(kPathname, compile_component(*init.pathname, url_pattern::canonicalize_opaque_pathname,
                                         compile_options));
  }
  // An error from the pathname is checked first, so search and hash are not compiled when the
  // pathname failed.
  if (error ||
      (error = set(kSearch, compile_component(*init.search, url_pattern::canonicalize_search,
                                              compile_options))) ||
      (error = set(kHash, compile_component(*init.hash, url_pattern::canonicalize_hash,
                                            compile_options)))) {
    return fail(*error);
  }
  return compiled;
}

// Splits the constructor string, using the compiled-protocol check to classify the scheme. A
// pattern with no protocol needs a base URL, so "/foo" with an empty base fails. A non-empty base
// is stored so that `process_init` can fill in and resolve components from it.
Expected<Init> init_from_constructor_string(std::string_view constructor_string,
                                            std::string_view base_url) {
  auto init = url_pattern::parse_constructor_string(constructor_string,
                                                    protocol_pattern_matches_special_scheme);
  if (!init) return fail(init.error());
  if (base_url.empty() && !init->protocol) {
    return fail("relative URL pattern without a base URL: \"" + std::string(constructor_string) +
                "\"");
  }
  if (!base_url.empty()) init->base_url = std::string(base_url);
  return init;
}

}  // namespace

Expected<UrlPattern> UrlPattern::parse(std::string_view constructor_string,
                                       std::string_view base_url) {
  return parse(constructor_string, base_url, UrlPatternOptions{});
}

Expected<UrlPattern> UrlPattern::parse(std::string_view constructor_string,
                                       std::string_view base_url, UrlPatternOptions options) {
  auto init = init_from_constructor_string(constructor_string, base_url);
  if (!init) return fail(init.error());
  auto compiled = create(*init, options);
  if (!compiled) return fail(compiled.error());
  return UrlPattern(std::move(*compiled));
}

Expected<UrlPattern> compile_grant_pattern(std::string_view text) {
  auto init = init_from_constructor_string(text, {});
  if (!init) return fail(init.error());
  if (!init->search || init->search->empty()) init->search = "*";
  if (!init->hash || init->hash->empty()) init->hash = "*";
  if (!init->pathname || init->pathname->empty() || *init->pathname == "/") init->pathname = "*";
  auto compiled = create(*init, UrlPatternOptions{});
  if (!compiled) return fail(compiled.error());
  return UrlPattern(std::move(*compiled));
}

// An absent port is compared as "", which is the same text `create` gives a default port, and any
// other port is compared as decimal text. All eight components must match, and checking stops at
// the first mismatch.
bool UrlPattern::test(const Url& url) const {
  const auto& c = compiled_->components;
  const std::string port = url.port() ? std::to_string(*url.port()) : std::string();
  return c[kProtocol].matcher.matches(url.scheme()) &&
         c[kUsername].matcher.matches(url.username()) &&
         c[kPassword].matcher.matches(url.password()) && c[kHostname].matcher.matches(url.host()) &&
         c[kPort].matcher.matches(port) && c[kPathname].matcher.matches(url.path()) &&
         c[kSearch].matcher.matches(url.query()) && c[kHash].matcher.matches(url.fragment());
}

// A URL or base that fails to parse makes the test false rather than raising an error. With a
// base, `url` is resolved relative to it before matching.
bool UrlPattern::test(std::string_view url, std::string_view base_url) const {
  if (base_url.empty()) {
    auto parsed = Url::parse(url);
    return parsed && test(*parsed);
  }
  auto base = Url::parse(base_url);
  if (!base) return false;
  auto parsed = Url::parse(url, *base);
  return parsed && test(*parsed);
}

// Each accessor returns a reference into the compiled components, which stays valid only while
// this pattern owns them.
const std::string& UrlPattern::protocol() const {
  return compiled_->components[kProtocol].pattern_string;
}
const std::string& UrlPattern::username() const {
  return compiled_->components[kUsername].pattern_string;
}
const std::string& UrlPattern::password() const {
  return compiled_->components[kPassword].pattern_string;
}
const std::string& UrlPattern::hostname() const {
  return compiled_->components[kHostname].pattern_string;
}
const std::string& UrlPattern::port() const {
  return compiled_->components[kPort].pattern_string;
}
const std::string& UrlPattern::pathname() const {
  return compiled_->components[kPathname].pattern_string;
}
const std::string& UrlPattern::search() const {
  return compiled_->components[kSearch].pattern_string;
}
const std::string& UrlPattern::hash() const {
  return compiled_->components[kHash].pattern_string;
}
bool UrlPattern::has_regexp_groups() const {
  for (const auto& component : compiled_->components) {
    if (component.has_regexp_groups) return true;
  }
  return false;
}

// The destructor and the move operations are defaulted here, where `Compiled` is a complete type,
// which `std::unique_ptr` needs in order to destroy it.
UrlPattern::UrlPattern(std::unique_ptr<Compiled> compiled) : compiled_(std::move(compiled)) {}
UrlPattern::~UrlPattern() = default;
UrlPattern::UrlPattern(UrlPattern&&) noexcept = default;
UrlPattern& UrlPattern::operator=(UrlPattern&&) noexcept = default;

}  // namespace oriel
