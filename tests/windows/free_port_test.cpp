// The port check on Windows: `cmd` runs the netstat pipeline, and `taskkill` is started once
// for every listed process that holds port 3456 locally at an address that matters.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/log_file.h"
#include "lib/os/os.h"
#include "support.h"

namespace solvaren {
namespace {

using testing::ScopedVariable;
using testing::ScratchDir;
using testing::StandinRecords;
using testing::StartRecord;

// Keeps what follows the last slash or backslash. When there is none, find_last_of gives npos,
// npos + 1 wraps to 0, and the whole string is returned.
std::string file_name(const std::string& path) {
  return path.substr(path.find_last_of("\\/") + 1);
}

// Compares file names exactly, so case matters: "CMD.EXE" would not match "cmd.exe".
std::vector<StartRecord> of_program(const std::vector<StartRecord>& records, const char* name) {
  std::vector<StartRecord> matching;
  for (const auto& record : records) {
    if (file_name(record.program) == name) matching.push_back(record);
  }
  return matching;
}

// Runs the port check with `listing` as what the pipeline prints; gives the ids reported
// as killed, the log it wrote and the records of the programs started.
struct PortCheck {
  std::vector<uint32_t> killed;
  std::string log;
  std::vector<StartRecord> cmd;
  std::vector<StartRecord> taskkill;

  explicit PortCheck(const std::string& listing) {
    StandinRecords records;
    ScratchDir scratch;
    testing::write_file(scratch.path() / "netstat.txt", listing);
    ScopedVariable fixture(L"SOLVAREN_STANDIN_NETSTAT", (scratch.path() / "netstat.txt").wstring());
    const auto log_path = scratch.path() / "solvaren.log";
    {
      auto created = LogFile::create(log_path);
      // If the log cannot be created, the constructor returns early and every member stays empty.
      if (!created) return;
      os::free_port(3456, [&](uint32_t pid) {
        killed.push_back(pid);
        created->line("killed leftover pid " + std::to_string(pid));
      });
    }
    log = testing::read_file(log_path);
    // One cmd, and one taskkill per reported id (each is started before it is reported).
    const auto started = records.wait_for(1 + killed.size());
    cmd = of_program(started, "cmd.exe");
    taskkill = of_program(started, "taskkill.exe");
  }
};

TEST(FreePort, RunsThePipelineThroughCmdWithTheExactCommandLine) {
  const PortCheck check("");
  ASSERT_EQ(check.cmd.size(), 1u);
  // The program name is quoted, and the whole pipeline is quoted as one argument, so argv reads it
  // back as exactly three parts.
  EXPECT_EQ(check.cmd[0].command_line, "\"cmd\" /c \"netstat -ano | findstr :3456\"");
  EXPECT_EQ(check.cmd[0].argv,
            (std::vector<std::string>{"cmd", "/c", "netstat -ano | findstr :3456"}));
  std::error_code ignored;
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::u8path(check.cmd[0].program),
                                          testing::own_folder() / "cmd.exe", ignored));
  EXPECT_TRUE(check.killed.empty());
  EXPECT_TRUE(check.taskkill.empty());
  // With an empty listing, nothing is killed, nothing is started, and the log stays empty.
  EXPECT_EQ(check.log, "");
}

TEST(FreePort, KillsAndLogsEachLocalHolderOnce) {
  // What `findstr :3456` lets through: local holders on every address that matters, one
  // process on several lines, clients of the port, another port and UDP.
  const PortCheck check(
      "  TCP    127.0.0.1:3456         0.0.0.0:0              LISTENING       +0123\r\n"
      "  TCP    127.0.0.1:3456         0.0.0.0:0              LISTENING       -5\r\n"
      "  TCP    127.0.0.1:3456         0.0.0.0:0              LISTENING       12ab\r\n"
      "  TCP    127.0.0.1:3456         0.0.0.0:0              LISTENING       4294967296\r\n"
      "  TCP    127.0.0.1:3456         127.0.0.1:50000        ESTABLISHED     4\r\n"
      "  TCP    127.0.0.1:3456         127.0.0.1:50001        TIME_WAIT       0\r\n"
      "  TCP    127.0.0.1:3456         127.0.0.1:50002        ESTABLISHED     5\r\n"
      "  TCP    0.0.0.0:3456           0.0.0.0:0              LISTENING       777\r\n"
      "  TCP    127.0.0.1:3456         127.0.0.1:50003        ESTABLISHED     777\r\n"
      "  TCP    [::]:3456              [::]:0                 LISTENING       777\r\n"
      "  TCP    127.0.0.1:50003        127.0.0.1:3456         ESTABLISHED     888\r\n"
      "  TCP    127.0.0.1:34567        0.0.0.0:0              LISTENING       999\r\n"
      "  TCP    [::1]:3456             [::]:0                 LISTENING       1001\r\n"
      "  TCP    [::1]:50004            [::1]:3456             ESTABLISHED     1002\r\n"
      "  UDP    127.0.0.1:3456         *:*                                    4242\r\n"
      "  TCP    127.0.0.1:3456         0.0.0.0:0              LISTENING       4294967295");
  // How the listing is read. "+0123" gives 123, while -5, 12ab and 4294967296 are rejected. Ids 4
  // and 0 are skipped. 5 counts as a holder of an accepted connection. 777 counts once despite
  // three lines. 888 and 1002 are clients, 999 is on port 34567 and 4242 is UDP. 4294967295 is the
  // largest 32-bit id and is kept.
  const std::vector<uint32_t> expected = {123, 5, 777, 1001, 4294967295u};
  EXPECT_EQ(check.killed, expected);

  std::string expected_log;
  for (const uint32_t pid : expected)
    expected_log += "killed leftover pid " + std::to_string(pid) + "\n";
  // The callback logs each id in the order the ids were reported.
  EXPECT_EQ(check.log, expected_log);

  std::vector<std::string> started_ids;
  for (const auto& record : check.taskkill) {
    // Every taskkill gets exactly /F /PID and the id as separate arguments.
    ASSERT_EQ(record.argv.size(), 4u) << record.command_line;
    EXPECT_EQ(record.argv[0], "taskkill");
    EXPECT_EQ(record.argv[1], "/F");
    EXPECT_EQ(record.argv[2], "/PID");
    // No argument holds a space, so only the program name is quoted.
    EXPECT_EQ(record.command_line, "\"taskkill\" /F /PID " + record.argv[3]);
    started_ids.push_back(record.argv[3]);
  }
  std::vector<std::string> expected_ids;
  for (const uint32_t pid : expected) expected_ids.push_back(std::to_string(pid));
  // Both lists are sorted, so only the set of started ids is compared, not the order in which the
  // records arrived.
  std::sort(started_ids.begin(), started_ids.end());
  std::sort(expected_ids.begin(), expected_ids.end());
  EXPECT_EQ(started_ids, expected_ids);
}

TEST(LoopbackExemption, StartsCheckNetIsolationWithItsThreeArguments) {
  StandinRecords records;
  // Starts one CheckNetIsolation process; its record is then awaited.
  os::request_loopback_exemption();
  const auto started = records.wait_for(1);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(file_name(started[0].program), "CheckNetIsolation.exe");
  // The package name travels inside a single "-n=" argument, so nothing past the program name
  // needs quotes.
  EXPECT_EQ(started[0].command_line,
            "\"CheckNetIsolation.exe\" LoopbackExempt -a "
            "-n=Microsoft.Win32WebViewHost_cw5n1h2txyewy");
  EXPECT_EQ(started[0].argv,
            (std::vector<std::string>{"CheckNetIsolation.exe", "LoopbackExempt", "-a",
                                      "-n=Microsoft.Win32WebViewHost_cw5n1h2txyewy"}));
}

}  // namespace
}  // namespace solvaren
