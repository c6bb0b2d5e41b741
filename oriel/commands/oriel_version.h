#pragma once

#include <string_view>

namespace oriel {

// The version of the Oriel shell itself, reported to pages by "plugin:app|oriel_version".
inline constexpr std::string_view kOrielVersion = "0.1.0";

}  // namespace oriel
