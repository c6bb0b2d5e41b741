// URL parsing as the WHATWG URL standard defines it (special schemes at least).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "oriel/expected.h"

namespace oriel {

class Url {
 public:
  // Parses an absolute URL; the error names what failed.
  static Expected<Url> parse(std::string_view input);

  // The serialised URL ("http://localhost:3456/").
  const std::string& href() const { return href_; }
  std::string_view scheme() const;  // without ":"
  std::string_view username() const;
  std::string_view password() const;
  std::string_view host() const;  // serialised host, empty when none
  std::optional<uint16_t> port() const;  // absent for a default or missing port
  std::string_view path() const;
  std::string_view query() const;     // without "?", empty when none
  std::string_view fragment() const;  // without "#", empty when none
  bool has_query() const;
  bool has_fragment() const;

  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

 private:
  std::string href_;
  // Offsets into href_, filled by the parser.
  uint32_t scheme_end_ = 0, username_end_ = 0, host_start_ = 0, host_end_ = 0, path_start_ = 0,
           query_start_ = 0, fragment_start_ = 0;
  std::optional<uint16_t> port_;
  bool has_query_ = false, has_fragment_ = false;
  friend class UrlParser;
};

}  // namespace oriel
