// The shell with the program's own compiled-in context (its window "main", its grants) but a
// page of the caller's as the packaged start page: for tests and benchmarks that need the
// command bridge in a real browser view without the program's server.
#pragma once

#include <string>

#include "oriel/context.h"

namespace solvaren::test {

// The program's context, serving `html` as the start page (oriel://localhost/index.html).
oriel::Context context_with_page(std::string html);

}  // namespace solvaren::test
