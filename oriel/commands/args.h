// Reading a command's arguments with errors that name the argument and the command.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "oriel/expected.h"
#include "oriel/json.h"

namespace oriel::args {

// "invalid args `<key>` for command `<command>`: <problem>"
std::string invalid(std::string_view command, std::string_view key, std::string_view problem);

// Reads `key` of the argument object of `command`. The `optional_*` forms accept a missing key or
// null; every form refuses a value of another type.
class Reader {
 public:
  // `command` may be the whole command key ("plugin:shell|open"): errors name only the part
  // after "|".
  Reader(std::string_view command, const Json& args);
  Reader(std::string_view command, Json&& args) = delete;  // the reader keeps a reference

  Expected<std::string> string(std::string_view key) const;
  Expected<std::optional<std::string>> optional_string(std::string_view key) const;
  Expected<bool> optional_bool(std::string_view key, bool fallback) const;
  Expected<int64_t> integer(std::string_view key) const;
  Expected<std::optional<int64_t>> optional_integer(std::string_view key) const;
  Expected<double> number(std::string_view key) const;
  Expected<std::vector<std::string>> string_list(std::string_view key) const;
  // The value itself, any type, null when missing. A reference into the arguments (or to a
  // shared null): valid as long as they are.
  const Json& any(std::string_view key) const;
  // Whether the arguments are an object at all (a page may send anything).
  Expected<void> object() const;

  std::string error(std::string_view key, std::string_view problem) const {
    return invalid(command_, key, problem);
  }
  std::string_view command() const { return command_; }

 private:
  const Json* find(std::string_view key) const;
  std::string command_;
  const Json& args_;
};

}  // namespace oriel::args
