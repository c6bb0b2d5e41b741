/*
 * Turns a release-feed JSON document into a ReleaseFeed and picks one platform's package from it.
 * parse_release_feed checks the top level strictly: version, the optional texts, and a platforms
 * object whose entries must be objects. package_for checks only the chosen entry in full,
 * requiring an https url and a signature in text or base64 form. Errors from the helpers are
 * returned to these two functions, which wrap them in a "malformed release feed" message.
 */
#include "updater/release_feed.h"

#include "updater/base64.h"
#include "updater/https_address.h"

namespace oriel::update {
namespace {

// A signature file is four short lines; anything much larger is not one.
constexpr std::size_t kMaxSignatureFileBytes = 16384;

// A missing member and a null member both mean absent; any other value that is not a string fails.
Expected<std::optional<std::string>> optional_text(const Json& feed, const char* member) {
  auto found = feed.find(member);
  if (found == feed.end() || found->is_null()) return std::optional<std::string>{};
  if (!found->is_string()) return fail("\"" + std::string(member) + "\" must be a text");
  return std::optional<std::string>(found->get<std::string>());
}

Expected<Version> parse_feed_version(const Json& feed) {
  auto found = feed.find("version");
  if (found == feed.end() || !found->is_string()) return fail("\"version\" must be a text");
  std::string_view text = found->get_ref<const std::string&>();
  // Release tags are often written "v1.2.3".
  if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
  auto version = Version::parse(text);
  if (!version) return fail("\"version\" is not a semantic version: " + version.error());
  return version;
}

Expected<std::string> signature_text(const Json& entry) {
  auto found = entry.find("signature");
  if (found == entry.end() || !found->is_string()) return fail("\"signature\" must be a text");
  const std::string& value = found->get_ref<const std::string&>();
  // rfind with position 0 is a prefix test. The text form is kept verbatim, up to 16384 bytes.
  if (value.rfind("untrusted comment:", 0) == 0) {
    if (value.size() > kMaxSignatureFileBytes) return fail("\"signature\" is too long");
    return value;
  }
  // The base64 form may have been wrapped or ended with a line feed.
  std::string compact;
  // Only CR and LF are removed; any other character goes on to the decoder.
  for (char c : value)
    if (c != '\n' && c != '\r') compact += c;
  auto decoded = decode_base64(compact, kMaxSignatureFileBytes);
  if (!decoded) return fail("\"signature\" is neither a minisign signature nor its base64");
  // The decoded text is returned as the signature file; this function does not check that it is
  // one.
  return decoded;
}

}  // namespace

Expected<ReleaseFeed> parse_release_feed(std::string_view text) {
  const auto malformed = [](const std::string& why) {
    return fail("malformed release feed: " + why);
  };
  // With exceptions off, a parse error gives a discarded value instead of throwing.
  Json raw = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (raw.is_discarded()) return malformed("not a JSON document");
  if (!raw.is_object()) return malformed("not a JSON object");
  // The checks run in a fixed order, so the first problem found is the one reported.
  auto version = parse_feed_version(raw);
  if (!version) return malformed(version.error());
  auto notes = optional_text(raw, "notes");
  if (!notes) return malformed(notes.error());
  auto pub_date = optional_text(raw, "pub_date");
  if (!pub_date) return malformed(pub_date.error());
  auto platforms = raw.find("platforms");
  if (platforms == raw.end() || !platforms->is_object())
    return malformed("\"platforms\" must be an object");
  ReleaseFeed feed{std::move(*version), std::move(*notes), std::move(*pub_date), {}, {}};
  for (const auto& [target, entry] : platforms->items()) {
    if (!entry.is_object()) return malformed("platform \"" + target + "\" must be an object");
    feed.platforms.emplace(target, entry);
  }
  // raw is moved only after the loop, because the loop walks items that live inside it.
  feed.raw = std::move(raw);
  return feed;
}

Expected<PlatformPackage> package_for(const ReleaseFeed& feed, std::string_view target) {
  // The target must match a key exactly, case included.
  auto found = feed.platforms.find(std::string(target));
  if (found == feed.platforms.end())
    return fail("the release feed has no package for this platform (" + std::string(target) + ")");
  const Json& entry = found->second;
  const auto malformed = [&](const std::string& why) {
    return fail("malformed release feed: platform \"" + std::string(target) + "\": " + why);
  };
  auto url = entry.find("url");
  if (url == entry.end() || !url->is_string()) return malformed("\"url\" must be a text");
  // The address returned by require_https_address is the one stored in the package.
  auto address = require_https_address(url->get<std::string>());
  if (!address) return malformed(address.error());
  auto signature = signature_text(entry);
  if (!signature) return malformed(signature.error());
  return PlatformPackage{std::move(*address), std::move(*signature)};
}

}  // namespace oriel::update
