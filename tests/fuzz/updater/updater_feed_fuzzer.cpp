// Fuzzes the release-feed parser and the platform entry check with arbitrary documents.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "updater/minisign.h"
#include "updater/release_feed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Only feeds that parse go on to the version, platform and signature checks; the results are
  // discarded, since a crash is the only failure.
  auto feed = oriel::update::parse_release_feed(text);
  if (!feed) return 0;
  (void)feed->version.to_string();
  for (const auto& [target, entry] : feed->platforms) {
    auto package = oriel::update::package_for(*feed, target);
    // When package_for finds a package for a platform, its signature file text goes through the
    // signature parser.
    if (package) (void)oriel::update::parse_signature_file(package->signature_file);
  }
  return 0;
}
