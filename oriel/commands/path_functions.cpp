/*
 * Path operations on text alone, with POSIX separators. normalize and resolve share
 * collapse_segments, which splits on '/', drops empty and "." segments and folds ".."; the callers
 * then restore the leading slash and, for normalize only, a trailing one. dirname and basename
 * work from the end of the path once end_without_trailing_slashes trims separators, and extname is
 * built on basename.
 */
#include "commands/path_functions.h"

namespace oriel::paths {

bool is_absolute(std::string_view path) {
  return !path.empty() && path.front() == '/';
}

namespace {

// Resolves "." and ".." among the segments of `path`; ".." above the root of an absolute path is
// dropped, above the start of a relative one it is kept.
std::string collapse_segments(std::string_view path, bool absolute) {
  // The loop runs once more when start equals the size, which catches the empty segment after a
  // trailing slash; for relative "a/./b/../../.." it keeps a, drops b and a, then keeps "..".
  std::vector<std::string_view> kept;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(start, end - start);
    if (segment.empty() || segment == ".") {
      // nothing
    } else if (segment == "..") {
      // A ".." cancels only a real name; after another ".." it stacks, so relative "../.." stays
      // "../..".
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!absolute) {
        kept.push_back(segment);
      }
    } else {
      kept.push_back(segment);
    }
    start = end + 1;
  }
  std::string out;
  for (std::string_view segment : kept) {
    if (!out.empty()) out += '/';
    out.append(segment);
  }
  return out;
}

// The end of the path once trailing separators are dropped (at least 1 for "/").
size_t end_without_trailing_slashes(std::string_view path) {
  // For "///" the loop stops at 1, leaving the root separator.
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  return end;
}

}  // namespace

// Example: "/a/b/../c/" collapses to "a/c", gets its trailing "/" back and then the leading one,
// giving "/a/c/"; "./" collapses to nothing, becomes "." and then "./".
std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  bool absolute = is_absolute(path);
  bool trailing = path.back() == '/';
  std::string out = collapse_segments(path, absolute);
  if (out.empty() && !absolute) out.push_back('.');
  if (!out.empty() && trailing) out += '/';
  return absolute ? "/" + out : out;
}

// Empty segments are skipped, and all-empty input gives "."; {"a", "", "../b"} joins to "a/../b"
// and normalises to "b".
std::string join(const std::vector<std::string>& segments) {
  std::string joined;
  for (const std::string& segment : segments) {
    if (segment.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += segment;
  }
  return joined.empty() ? "." : normalize(joined);
}

// The walk runs from the last segment back and stops after the first absolute one, so {"/x", "y",
// "/z", "w"} gives "/z/w". cwd is prefixed only when no segment is absolute, and collapsing as
// absolute drops ".." above the root.
std::string resolve(const std::vector<std::string>& segments, std::string_view cwd) {
  std::string resolved;
  bool absolute = false;
  for (auto it = segments.rbegin(); it != segments.rend() && !absolute; ++it) {
    if (it->empty()) continue;
    resolved = resolved.empty() ? *it : *it + "/" + resolved;
    absolute = is_absolute(*it);
  }
  if (!absolute) resolved = resolved.empty() ? std::string(cwd) : std::string(cwd) + "/" + resolved;
  std::string out = collapse_segments(resolved, true);
  return "/" + out;
}

// "/a/b/" trims to "/a/b" with its last slash at 2, giving "/a"; "a//b" backs over both slashes to
// "a"; "/a" backs to 0, giving "/".
std::string dirname(std::string_view path) {
  if (path.empty()) return ".";
  size_t end = end_without_trailing_slashes(path);
  if (end == 1 && path[0] == '/') return "/";
  size_t slash = path.substr(0, end).rfind('/');
  if (slash == std::string_view::npos) return ".";
  size_t dir_end = slash;
  while (dir_end > 0 && path[dir_end - 1] == '/') --dir_end;
  if (dir_end == 0) return "/";
  return std::string(path.substr(0, dir_end));
}

// "/" gives "". ext is cut only when it is strictly shorter than the name, so ("a.txt", ".txt")
// gives "a" but (".txt", ".txt") keeps ".txt".
std::string basename(std::string_view path, std::optional<std::string_view> ext) {
  size_t end = end_without_trailing_slashes(path);
  if (end == 1 && !path.empty() && path[0] == '/') return "";
  std::string_view trimmed = path.substr(0, end);
  size_t slash = trimmed.rfind('/');
  std::string_view base = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
  if (ext && !ext->empty() && ext->size() < base.size() && base.ends_with(*ext)) {
    base.remove_suffix(ext->size());
  }
  return std::string(base);
}

// "a.b.c" gives ".c", ".bashrc" gives "" because its only dot is at 0, and "a." gives ".".
std::string extname(std::string_view path) {
  std::string base = basename(path);
  size_t dot = base.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  // A name made only of dots ("..") has no extension.
  if (base.find_first_not_of('.') == std::string::npos) return "";
  return base.substr(dot);
}

}  // namespace oriel::paths
