// URL parsing as the WHATWG URL standard defines it: the special schemes (http, https, ws, wss,
// ftp, file) and URLs with opaque paths (mailto:, tel:, data:). Host names are ASCII only:
// a host with other characters does not parse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "oriel/expected.h"

namespace oriel {

namespace url {
struct UrlRecord;
}

class Url {
 public:
  // Parses an absolute URL; the error names what failed.
  static Expected<Url> parse(std::string_view input);
  // Parses `input`, which may be relative, against `base`.
  static Expected<Url> parse(std::string_view input, const Url& base);

  // The serialised URL ("http://localhost:3456/").
  const std::string& href() const { return href_; }
  std::string_view scheme() const;  // without ":"
  std::string_view username() const;
  std::string_view password() const;
  std::string_view host() const;         // serialised host, empty when none
  std::optional<uint16_t> port() const;  // absent for a default or missing port
  std::string_view path() const;         // serialised path
  std::string_view query() const;        // without "?", empty when none
  std::string_view fragment() const;     // without "#", empty when none
  bool has_host() const { return has_host_; }
  bool has_query() const;
  bool has_fragment() const;

  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

  // Internal: builds the serialised form of a parsed record.
  static Url from_record(const url::UrlRecord& record);

 private:
  std::string_view slice(uint32_t begin, uint32_t end) const {
    return std::string_view(href_).substr(begin, end - begin);
  }

  std::string href_;
  // Offsets into href_, filled from the parsed record.
  uint32_t scheme_end_ = 0, username_begin_ = 0, username_end_ = 0, password_begin_ = 0,
           password_end_ = 0, host_begin_ = 0, host_end_ = 0, path_begin_ = 0, path_end_ = 0,
           query_begin_ = 0, query_end_ = 0, fragment_begin_ = 0;
  std::optional<uint16_t> port_;
  bool has_host_ = false, has_query_ = false, has_fragment_ = false;
};

}  // namespace oriel
