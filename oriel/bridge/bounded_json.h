// Parsing JSON from outside with a bound on how deeply arrays and objects nest. The value is
// built while it is read (one pass), and a text that nests deeper is refused as soon as the
// bound is crossed, so nothing recursive ever meets an unbounded value.
#pragma once

#include <cstddef>
#include <string_view>

#include "oriel/expected.h"
#include "oriel/json.h"

namespace oriel {

enum class JsonRefusal { kMalformed, kTooDeep };

// `max_depth` counts the arrays and objects that enclose the deepest value, the outermost one
// included: "[]" has depth 1, "[[1]]" depth 2, a bare number 0.
Expected<Json, JsonRefusal> parse_bounded_json(std::string_view text, std::size_t max_depth);

}  // namespace oriel
