// URL patterns as the WHATWG URL Pattern standard defines them.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "oriel/expected.h"
#include "oriel/url.h"

namespace oriel {

class UrlPattern {
 public:
  // Parses a constructor string (optionally against a base URL).
  static Expected<UrlPattern> parse(std::string_view constructor_string,
                                    std::string_view base_url = {});
  bool test(const Url& url) const;
  bool test(std::string_view url) const;
  ~UrlPattern();
  UrlPattern(UrlPattern&&) noexcept;
  UrlPattern& operator=(UrlPattern&&) noexcept;

  struct Compiled;

 private:
  explicit UrlPattern(std::unique_ptr<Compiled> compiled);
  std::unique_ptr<Compiled> compiled_;
};

}  // namespace oriel
