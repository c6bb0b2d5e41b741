// POSIX path functions for pages, with the semantics of the usual JavaScript path module.
// They only compute text; nothing here touches the file system.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oriel::paths {

bool is_absolute(std::string_view path);
// Removes "." segments, resolves ".." and repeated separators; keeps a trailing separator;
// "" becomes ".".
std::string normalize(std::string_view path);
// Joins the non-empty segments with "/" and normalises the result.
std::string join(const std::vector<std::string>& segments);
// Resolves right to left until an absolute path is formed, starting from `cwd`; the result is
// normalised and has no trailing separator.
std::string resolve(const std::vector<std::string>& segments, std::string_view cwd);
std::string dirname(std::string_view path);
// The last segment; `ext` is cut from its end when it is a proper suffix.
std::string basename(std::string_view path, std::optional<std::string_view> ext = std::nullopt);
// From the last "." of the last segment (not a leading one) to its end; "" when none.
std::string extname(std::string_view path);

}  // namespace oriel::paths
