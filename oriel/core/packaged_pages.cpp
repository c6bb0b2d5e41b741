/*
 * Resolves window URLs against the packaged origin, picks content types by file extension and
 * serves compiled-in files from an AssetProvider. serve_packaged_page falls back to the start page
 * for an unknown path, then takes the content type and script hashes from the path actually
 * served. When the security config holds a policy, that page's script hashes are added to its
 * script-src directive.
 */
#include "core/packaged_pages.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace oriel::detail {
namespace {

bool has_scheme(std::string_view url) {
  // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
  if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return false;
  for (char c : url.substr(1)) {
    if (c == ':') return true;
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
      return false;
    }
  }
  return false;
}

// Each char goes through unsigned char so tolower stays defined for bytes above 127.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Adds the page's script hashes to the policy's script-src directive (creating it if needed).
std::string policy_with_hashes(const std::string& policy, const std::vector<CspHash>& hashes) {
  // With no hashes the policy is returned unchanged, and no script-src directive is added.
  if (hashes.empty()) return policy;
  std::string sources;
  for (const CspHash& hash : hashes) {
    sources += " '" + std::string(hash.algorithm) + "-" + std::string(hash.value) + "'";
  }
  std::string out = policy;
  auto directive = out.find("script-src ");
  // Example: "default-src 'self'" becomes "default-src 'self'; script-src 'self' 'sha256-abc'".
  if (directive == std::string::npos) {
    if (!out.empty() && out.back() != ';') out += ";";
    return out + " script-src 'self'" + sources;
  }
  // Example: in "script-src 'self'; img-src *" the sources go just before the first ';' after the
  // directive, giving "script-src 'self' 'sha256-abc'; img-src *".
  auto end = out.find(';', directive);
  out.insert(end == std::string::npos ? out.size() : end, sources);
  return out;
}

}  // namespace

// Leading slashes are stripped, so "/index.html" and "index.html" give the same address.
std::string resolve_window_url(std::string_view url) {
  if (has_scheme(url)) return std::string(url);
  while (!url.empty() && url.front() == '/') url.remove_prefix(1);
  return std::string(kPackagedOrigin) + "/" + std::string(url);
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kTypes{{
      {"html", "text/html"},        {"htm", "text/html"},     {"js", "text/javascript"},
      {"mjs", "text/javascript"},   {"css", "text/css"},      {"json", "application/json"},
      {"map", "application/json"},  {"svg", "image/svg+xml"}, {"png", "image/png"},
      {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},   {"gif", "image/gif"},
      {"webp", "image/webp"},       {"avif", "image/avif"},   {"ico", "image/vnd.microsoft.icon"},
      {"wasm", "application/wasm"}, {"txt", "text/plain"},    {"xml", "application/xml"},
      {"woff", "font/woff"},        {"woff2", "font/woff2"},  {"ttf", "font/ttf"},
      {"otf", "font/otf"},          {"mp4", "video/mp4"},     {"webm", "video/webm"},
  }};
  // Only the last path segment is searched for a dot, so a dot in a folder name such as "v1.2/app"
  // does not count.
  auto name_start = path.rfind('/');
  auto file_name = name_start == std::string_view::npos ? path : path.substr(name_start + 1);
  auto dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  // Lowercased first, so "Logo.PNG" gives image/png; "a.tar.gz" looks up "gz" and falls to
  // octet-stream.
  std::string extension = lower(file_name.substr(dot + 1));
  for (const auto& [known, type] : kTypes) {
    if (known == extension) return type;
  }
  return "application/octet-stream";
}

std::optional<PackagedResponse> serve_packaged_page(const AssetProvider& assets,
                                                    const SecurityConfig& security,
                                                    std::string_view path) {
  std::string_view served_path = path;
  auto body = assets.get(path);
  if (!body) {
    // An unknown route such as "/settings" gets the start page, served as text/html with the start
    // page's hashes.
    served_path = kStartPagePath;
    body = assets.get(kStartPagePath);
  }
  if (!body) return std::nullopt;
  PackagedResponse response{std::move(*body), std::string(content_type_for(served_path)), {}};
  if (security.csp) {
    response.content_security_policy =
        policy_with_hashes(*security.csp, assets.csp_hashes(served_path));
  }
  return response;
}

}  // namespace oriel::detail
