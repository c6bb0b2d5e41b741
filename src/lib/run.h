#pragma once

namespace solvaren {

// Assembles the shell, builds the compiled-in context and runs the event loop; never returns.
[[noreturn]] void run();

}  // namespace solvaren
