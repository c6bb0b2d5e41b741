/*
 * Reads a variable from an environment list and resolves a program name to an executable file,
 * using that list's PATH for bare names.
 */
#include "lib/os/linux/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

namespace solvaren::os {

std::optional<std::string> find_env(const std::vector<std::string>& environment,
                                    std::string_view name) {
  for (const std::string& entry : environment) {
    // The first match wins; "PATH=" gives an empty value, and "PATHX=1" does not match "PATH"
    // because '=' must follow the name.
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
        entry[name.size()] == '=') {
      return entry.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

namespace {
bool is_executable_file(const std::filesystem::path& candidate) {
  struct stat info;
  return ::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(candidate.c_str(), X_OK) == 0;
}
}  // namespace

std::optional<std::filesystem::path> find_program(const std::filesystem::path& program,
                                                  const std::vector<std::string>& environment) {
  const std::string& name = program.native();
  if (name.empty()) return std::nullopt;
  // A name with a slash is returned without checking that a file is there.
  if (name.find('/') != std::string::npos) return program;

  // Without PATH, the usual default search list applies.
  std::string search = find_env(environment, "PATH").value_or("/usr/local/bin:/usr/bin:/bin");
  size_t start = 0;
  // Runs once more after a trailing colon: "a:" tries a/name, then ./name, and an empty PATH value
  // tries only ./name.
  while (start <= search.size()) {
    size_t end = search.find(':', start);
    if (end == std::string::npos) end = search.size();
    std::string folder = search.substr(start, end - start);
    // An empty entry means the current folder.
    std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "." : folder) / name;
    if (is_executable_file(candidate)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace solvaren::os
