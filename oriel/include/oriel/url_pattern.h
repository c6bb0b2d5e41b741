// URL patterns as the WHATWG URL Pattern standard defines them, built from constructor strings
// such as "http://localhost:3456/*" or "https://*.example.com/:id(\\d+)".
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "oriel/expected.h"
#include "oriel/url.h"

namespace oriel {

struct UrlPatternOptions {
  bool ignore_case = false;  // for the path, search and hash components
};

class UrlPattern {
 public:
  // Parses a constructor string (optionally against a base URL; empty means none).
  static Expected<UrlPattern> parse(std::string_view constructor_string,
                                    std::string_view base_url = {});
  static Expected<UrlPattern> parse(std::string_view constructor_string, std::string_view base_url,
                                    UrlPatternOptions options);

  // Whether the URL matches every component of the pattern.
  bool test(const Url& url) const;
  // Parses `url` (against `base_url` when given) and tests it; an unparsable URL never matches.
  bool test(std::string_view url, std::string_view base_url = {}) const;

  // The normalised pattern of each component.
  const std::string& protocol() const;
  const std::string& username() const;
  const std::string& password() const;
  const std::string& hostname() const;
  const std::string& port() const;
  const std::string& pathname() const;
  const std::string& search() const;
  const std::string& hash() const;
  bool has_regexp_groups() const;

  ~UrlPattern();
  UrlPattern(UrlPattern&&) noexcept;
  UrlPattern& operator=(UrlPattern&&) noexcept;

  struct Compiled;

 private:
  friend Expected<UrlPattern> compile_grant_pattern(std::string_view text);
  explicit UrlPattern(std::unique_ptr<Compiled> compiled);
  std::unique_ptr<Compiled> compiled_;
};

// The pattern of a remote access-control grant: the constructor string as the standard parses
// it, except that a missing or empty search or hash becomes "*", and so does a missing or empty
// path or one that is just "/". "http://localhost:3456" thus matches every page of that origin.
Expected<UrlPattern> compile_grant_pattern(std::string_view text);

}  // namespace oriel
