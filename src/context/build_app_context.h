#pragma once

#include "oriel/assets.h"
#include "oriel/context.h"

namespace solvaren {

// Lays the compiled-in constants down as the application context. Runs once, on the
// context-building thread; a constant that does not parse is a panic.
oriel::Context build_app_context(oriel::AssetTable assets);

}  // namespace solvaren
