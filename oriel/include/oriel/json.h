#pragma once

#include <nlohmann/json.hpp>

namespace oriel {
using Json = nlohmann::json;
}
