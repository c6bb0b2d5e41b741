/*
 * Reads typed values out of a command's JSON arguments, turning each mismatch into a text built by
 * `invalid()` that names the key and the command. Every getter goes through `find()`, so a missing
 * key, a null value and arguments that are not an object all look the same. Required getters then
 * report "missing required key", while optional ones return empty or their fallback.
 */
#include "commands/args.h"

#include <limits>

namespace oriel::args {

std::string invalid(std::string_view command, std::string_view key, std::string_view problem) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(problem);
  return text;
}

// Keeps the text after the first '|': "plugin:shell|open" gives "open", and a command without '|'
// is kept whole.
Reader::Reader(std::string_view command, const Json& args)
    : command_(
          command.substr(command.find('|') == std::string_view::npos ? 0 : command.find('|') + 1)),
      args_(args) {}

namespace {
std::string missing(std::string_view key) {
  return "missing required key `" + std::string(key) + "`";
}
}  // namespace

// Null counts as absent. Arguments that are not an object give nullptr for every key, so only
// `object()` reports their shape.
const Json* Reader::find(std::string_view key) const {
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(std::string(key));
  if (it == args_.end() || it->is_null()) return nullptr;
  return &*it;
}

Expected<void> Reader::object() const {
  if (args_.is_object() || args_.is_null()) return {};
  return fail("invalid args for command `" + command_ + "`: expected an object");
}

Expected<std::string> Reader::string(std::string_view key) const {
  const Json* value = find(key);
  if (!value) return fail(error(key, missing(key)));
  if (!value->is_string()) return fail(error(key, "expected a string"));
  return value->get<std::string>();
}

Expected<std::optional<std::string>> Reader::optional_string(std::string_view key) const {
  const Json* value = find(key);
  if (!value) return std::optional<std::string>();
  if (!value->is_string()) return fail(error(key, "expected a string"));
  return std::optional<std::string>(value->get<std::string>());
}

Expected<bool> Reader::optional_bool(std::string_view key, bool fallback) const {
  const Json* value = find(key);
  if (!value) return fallback;
  if (!value->is_boolean()) return fail(error(key, "expected a boolean"));
  return value->get<bool>();
}

Expected<std::optional<int64_t>> Reader::optional_integer(std::string_view key) const {
  const Json* value = find(key);
  if (!value) return std::optional<int64_t>();
  if (value->is_number_integer()) {
    // Unsigned values above INT64_MAX, such as 2^63, are refused here rather than wrapping
    // negative in get<int64_t>.
    if (value->is_number_unsigned() &&
        value->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      return fail(error(key, "expected an integer in range"));
    }
    return std::optional<int64_t>(value->get<int64_t>());
  }
  // Pages send numbers as doubles; whole ones within range count as integers.
  if (value->is_number_float()) {
    double number = value->get<double>();
    // The round-trip cast accepts whole numbers only: 3.0 passes, while 3.5 becomes 3 and fails.
    // The ±9e15 bound stays below 2^53 (about 9.007e15), where doubles still hold exact integers.
    // NaN fails every comparison and falls through to the error.
    if (number == static_cast<double>(static_cast<int64_t>(number)) && number > -9.0e15 &&
        number < 9.0e15) {
      return std::optional<int64_t>(static_cast<int64_t>(number));
    }
  }
  return fail(error(key, "expected an integer"));
}

Expected<int64_t> Reader::integer(std::string_view key) const {
  auto value = optional_integer(key);
  if (!value) return fail(value.error());
  // A present but invalid value keeps its own error, and only an absent or null key reports
  // "missing".
  if (!*value) return fail(error(key, missing(key)));
  return **value;
}

Expected<double> Reader::number(std::string_view key) const {
  const Json* value = find(key);
  if (!value) return fail(error(key, missing(key)));
  if (!value->is_number()) return fail(error(key, "expected a number"));
  return value->get<double>();
}

Expected<std::vector<std::string>> Reader::string_list(std::string_view key) const {
  const Json* value = find(key);
  if (!value) return fail(error(key, missing(key)));
  if (!value->is_array()) return fail(error(key, "expected an array of strings"));
  std::vector<std::string> list;
  for (const Json& item : *value) {
    if (!item.is_string()) return fail(error(key, "expected an array of strings"));
    list.push_back(item.get<std::string>());
  }
  return list;
}

const Json& Reader::any(std::string_view key) const {
  // A function-local static, so the reference returned for a missing key stays valid after the
  // call.
  static const Json kNull;
  const Json* value = find(key);
  return value ? *value : kNull;
}

}  // namespace oriel::args
