#include "facility_run.h"

#include <filesystem>
#include <fstream>

#include "files.h"

namespace solvaren::facilities_e2e {

namespace {

// The built program with the fixture server running `scenario`, and a folder first on PATH for
// the stand-in handler.
test::ProgramRun::Options run_options(const std::string& scenario) {
  test::ProgramRun::Options options;
  options.program = SOLVAREN_PROGRAM;
  options.server_script = FACILITIES_E2E_FIXTURE_SERVER;
  options.server_modules = {FIXTURE_REPORT_SERVER};
  options.tools_folder = "bin";
  options.out_variable = "FACILITY_OUT";
  options.env["FACILITY_SCENARIO"] = scenario;
  return options;
}

}  // namespace

FacilityRun::FacilityRun(const std::string& scenario) : test::ProgramRun(run_options(scenario)) {
  const auto opener = root() / "bin/xdg-open";
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> \""
                        << (out_dir() / "opened.txt").string() << "\"\n";
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
}

std::vector<std::string> FacilityRun::opened() const {
  return test::lines_of(test::read_file(out_dir() / "opened.txt"));
}

std::string FacilityRun::diagnostics() const {
  return "\n--- solvaren.log\n" + test::read_file(log_path()) + "--- server.pids\n" +
         test::read_file(out_dir() / "server.pids") + "--- reports\n" +
         test::read_file(out_dir() / "reports.jsonl");
}

}  // namespace solvaren::facilities_e2e
