// Fuzzes the package entry rules: a name that is accepted never climbs out of the folder, and
// a link target that is accepted never leads out of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "updater/package_extract.h"

namespace {

// Walks `path` from a folder `depth` levels below the program's folder; false when it leaves.
bool stays_inside(std::string_view path, long depth) {
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (part == "..")
      --depth;
    else if (!part.empty() && part != ".")
      ++depth;
    if (depth < 0) return false;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\n');
  const std::string_view name = input.substr(0, split);
  auto normalised = oriel::update::normalise_entry_name(name);
  if (normalised) {
    if (!normalised->empty() && (normalised->front() == '/' || !stays_inside(*normalised, 0)))
      std::abort();
    if (normalised->find("//") != std::string::npos) std::abort();
  }
  if (split == std::string_view::npos || !normalised || normalised->empty()) return 0;
  const std::string_view target = input.substr(split + 1);
  if (oriel::update::link_target_stays_inside(*normalised, target)) {
    long depth = 0;
    for (char c : *normalised) depth += c == '/';
    if (target.empty() || target.front() == '/' || !stays_inside(target, depth)) std::abort();
  }
  return 0;
}
