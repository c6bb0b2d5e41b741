// One run of the real program for the facilities' end-to-end tests, from a private folder (see
// test::ProgramRun) with these additions:
//   <root>/bin/xdg-open    a stand-in desktop handler that records what it is given
//   <root>/out/opened.txt  what it was given
// The fixture page runs the scenario the run is made with.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "program_run.h"

namespace solvaren::facilities_e2e {

using Json = nlohmann::json;
using namespace std::chrono_literals;
using test::eventually;
using test::process_alive;

class FacilityRun : public test::ProgramRun {
 public:
  explicit FacilityRun(const std::string& scenario);

  // What the stand-in handler was given, a line "<argument count>|<first argument>" per run.
  std::vector<std::string> opened() const;
};

}  // namespace solvaren::facilities_e2e
