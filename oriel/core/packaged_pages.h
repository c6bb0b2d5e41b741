// How the shell serves its compiled-in pages: addresses, content types, the start-page
// fallback and the policy header.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/backend.h"
#include "oriel/assets.h"
#include "oriel/config.h"
#include "oriel/packaged_address.h"

namespace oriel::detail {

inline constexpr std::string_view kStartPagePath = "/index.html";

// A window's `url` as an absolute address: a packaged path ("index.html") becomes
// "oriel://localhost/index.html"; an address with a scheme stays as it is.
std::string resolve_window_url(std::string_view url);

// Content type from the path's extension; application/octet-stream when unknown.
std::string_view content_type_for(std::string_view path);

// The file for `path`, the start page when the path is not in the table, or nothing.
std::optional<PackagedResponse> serve_packaged_page(const AssetProvider& assets,
                                                    const SecurityConfig& security,
                                                    std::string_view path);

}  // namespace oriel::detail
