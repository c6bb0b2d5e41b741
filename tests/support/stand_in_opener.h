// A stand-in for the desktop's `xdg-open`, put first on a run's PATH, that records what it is
// given instead of opening anything: a line "<argument count>|<first argument>" per run in
// <root>/out/opened.txt.
#pragma once

#include <string>
#include <vector>

#include "program_run.h"

namespace solvaren::test {

// Installs the stand-in in the run's tools folder (its Options need a `tools_folder`).
void install_stand_in_opener(const ProgramRun& run, const std::string& tools_folder);
// What it was given so far, one line per run.
std::vector<std::string> opened_by_stand_in(const ProgramRun& run);

}  // namespace solvaren::test
