// Hands an address to the desktop's default handler.
#pragma once

#include <string>

#include "oriel/expected.h"

namespace oriel {

Expected<void> open_with_desktop(const std::string& address);

}  // namespace oriel
