/*
 * Writes an executable xdg-open shell script into the run's tools folder. Each call of the script
 * appends its argument count and first argument to out/opened.txt, and the second function reads
 * those lines back.
 */
#include "stand_in_opener.h"

#include <filesystem>
#include <fstream>

#include "files.h"

namespace solvaren::test {

void install_stand_in_opener(const ProgramRun& run, const std::string& tools_folder) {
  const auto opener = run.root() / tools_folder / "xdg-open";
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> \""
                        << (run.out_dir() / "opened.txt").string() << "\"\n";
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
}

std::vector<std::string> opened_by_stand_in(const ProgramRun& run) {
  return lines_of(read_file(run.out_dir() / "opened.txt"));
}

}  // namespace solvaren::test
