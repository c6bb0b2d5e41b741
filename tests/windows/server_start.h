// The server start as the set-up hook makes it (the Node.js program with the script path,
// the three address variables, the server folder as working directory, output to the log),
// for tests that run it without a window.
#pragma once

#include <filesystem>
#include <string>

#include "lib/os/os.h"

namespace solvaren::testing {

inline std::string utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

inline os::StartSpec server_start(const std::filesystem::path& node,
                                  const std::filesystem::path& server_dir,
                                  const std::filesystem::path& log_path) {
  os::StartSpec spec;
  spec.program = node;
  spec.args = {utf8(server_dir / "server.js")};
  spec.extra_env = {
      {"PORT", "3456"}, {"HOSTNAME", "127.0.0.1"}, {"NEXTAUTH_URL", "http://localhost:3456"}};
  spec.working_dir = server_dir;
  auto out = os::open_append(log_path);
  auto err = os::open_append(log_path);
  if (out && err) {
    spec.output = os::Output::kFiles;
    spec.stdout_file = std::move(*out);
    spec.stderr_file = std::move(*err);
  } else {
    spec.output = os::Output::kNullDevice;
  }
  return spec;
}

}  // namespace solvaren::testing
