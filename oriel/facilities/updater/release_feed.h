// The release feed: a JSON document that names the latest version and, per platform, where
// its package is and the package's minisign signature.
//
//   { "version": "2.1.0", "notes": "...", "pub_date": "2026-01-31T12:00:00Z",
//     "platforms": { "linux-x86_64": { "url": "https://...", "signature": "..." } } }
//
// "signature" is the text of the package's .minisig file, or the base64 of that text.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "oriel/expected.h"
#include "oriel/json.h"
#include "oriel/semver.h"

namespace oriel::update {

struct PlatformPackage {
  std::string url;             // checked to be an https address
  std::string signature_file;  // the text of the .minisig file (decoded when it came as base64)
};

struct ReleaseFeed {
  Version version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::map<std::string, Json> platforms;  // target -> its raw entry, checked when selected
  Json raw;                               // the whole document, as it came
};

// Parses a feed document. The platform entries are only checked to be objects here; the one
// for this program's platform is checked in full by `package_for`.
Expected<ReleaseFeed> parse_release_feed(std::string_view text);

// The package for `target` ("linux-x86_64"), or an error naming what is missing.
Expected<PlatformPackage> package_for(const ReleaseFeed& feed, std::string_view target);

}  // namespace oriel::update
