// The window record's fields as the configuration file names them, and the C++ statements that
// set them on an oriel::WindowConfig.
#pragma once

#include <string>

#include "json_source.h"
#include "oriel/expected.h"

namespace solvaren::tools {

// Statements `window.<member> = <value>;` for every field of one window record. Unknown fields
// and fields of the wrong type are errors. Names may also be written in lower case with hyphens
// ("min-width").
oriel::Expected<std::string> window_statements(const ConfigJson& record);

}  // namespace solvaren::tools
