#include "facility_run.h"

#include "stand_in_opener.h"

namespace solvaren::facilities_e2e {

namespace {

// The built program with the fixture server running `scenario`, and a folder first on PATH for
// the stand-in handler.
test::ProgramRun::Options run_options(const std::string& scenario) {
  test::ProgramRun::Options options;
  options.program = SOLVAREN_PROGRAM;
  options.server_script = FIXTURE_SERVER;
  options.server_modules = {FIXTURE_REPORT_SERVER};
  options.tools_folder = "bin";
  options.out_variable = "FACILITY_OUT";
  options.env["FACILITY_SCENARIO"] = scenario;
  return options;
}

}  // namespace

FacilityRun::FacilityRun(const std::string& scenario) : test::ProgramRun(run_options(scenario)) {
  test::install_stand_in_opener(*this, "bin");
}

std::vector<std::string> FacilityRun::opened() const {
  return test::opened_by_stand_in(*this);
}

}  // namespace solvaren::facilities_e2e
