// Fuzz target: the URL-pattern parser and matcher. The input's first line is a constructor
// string, the rest an address to test against it (and against the grant form of the pattern).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "oriel/url_pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Longer inputs add nothing but time.
  if (size > 512) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string_view pattern_text = input.substr(0, newline);
  const std::string_view address =
      newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

  auto pattern = oriel::UrlPattern::parse(pattern_text);
  auto grant = oriel::compile_grant_pattern(pattern_text);
  auto relative = oriel::UrlPattern::parse(pattern_text, "https://example.com/a/b?c#d");
  // Custom regular expressions run on the C++ regex library, whose backtracking is not ours to
  // test; only patterns without them are matched.
  for (auto* compiled : {&pattern, &grant, &relative}) {
    if (*compiled && !(*compiled)->has_regexp_groups()) {
      (void)(*compiled)->test(address);
      (void)(*compiled)->test(address, "http://localhost:3456/");
    }
  }
  return 0;
}
