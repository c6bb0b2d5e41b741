// C++ expressions that build a JSON value at run time without parsing any text.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace solvaren::tools {

using ConfigJson = nlohmann::ordered_json;

// An expression of type oriel::Json equal to `value` (object members in the file's order).
std::string json_expression(const ConfigJson& value);

}  // namespace solvaren::tools
