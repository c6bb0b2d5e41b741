/*
 * Converts a parsed JSON value into C++ expression text that constructs the same oriel::Json at
 * run time. It recurses through arrays and objects and keeps object members in the order
 * ordered_json stores them.
 */
#include "json_source.h"

#include <cstdio>

#include "cpp_text.h"

namespace solvaren::tools {

std::string json_expression(const ConfigJson& value) {
  switch (value.type()) {
    case ConfigJson::value_t::null:
      return "oriel::Json(nullptr)";
    case ConfigJson::value_t::boolean:
      return value.get<bool>() ? "oriel::Json(true)" : "oriel::Json(false)";
    case ConfigJson::value_t::number_integer:
      // Signed and unsigned integers stay distinct types; the unsigned literal gets a U suffix so
      // large values keep their type.
      return "oriel::Json(int64_t{" + std::to_string(value.get<int64_t>()) + "})";
    case ConfigJson::value_t::number_unsigned:
      return "oriel::Json(uint64_t{" + std::to_string(value.get<uint64_t>()) + "U})";
    case ConfigJson::value_t::number_float: {
      char text[40];
      // Seventeen significant digits round-trip any double. For example, 0.1 is written as
      // 0.10000000000000001.
      std::snprintf(text, sizeof text, "%.17g", value.get<double>());
      return "oriel::Json(" + std::string(text) + ")";
    }
    case ConfigJson::value_t::string:
      return "oriel::Json(" + cpp_std_string(value.get<std::string>()) + ")";
    case ConfigJson::value_t::array: {
      std::string out = "oriel::Json::array({";
      for (size_t i = 0; i < value.size(); ++i) {
        out += (i ? ", " : "") + json_expression(value[i]);
      }
      return out + "})";
    }
    case ConfigJson::value_t::object: {
      std::string out = "oriel::Json::object({";
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        // Each member becomes a {key, value} pair inside the object initializer list.
        out +=
            (first ? "{" : ", {") + cpp_string_literal(key) + ", " + json_expression(member) + "}";
        first = false;
      }
      return out + "})";
    }
    default:
      return "oriel::Json(nullptr)";  // binary and discarded values do not occur in JSON files
  }
}

}  // namespace solvaren::tools
