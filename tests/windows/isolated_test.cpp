// Starts from a folder without any stand-in beside the executable: with no node.exe in the
// resources, in our folder, the system folders or PATH, the server start fails with
// "program not found"; a bundled node.exe is started by its full path.
#include <windows.h>

#include <gtest/gtest.h>

#include "lib/log_file.h"
#include "lib/os/os.h"
#include "server_start.h"
#include "support.h"

namespace solvaren {
namespace {

using namespace std::chrono_literals;
using testing::ScopedVariable;
using testing::ScratchDir;

TEST(NoNode, ServerStartFailsWithProgramNotFoundAndIsLogged) {
  ScratchDir scratch;
  ASSERT_FALSE(os::exists(testing::own_folder() / "node.exe"));
  // PATH is narrowed to an empty scratch folder, so the search through PATH finds nothing either.
  ScopedVariable path(L"PATH", scratch.path().wstring());
  const auto server_dir = scratch.path() / "nextjs-server";
  std::filesystem::create_directories(server_dir);
  const auto log_path = scratch.path() / "solvaren.log";
  auto log = LogFile::create(log_path);
  ASSERT_TRUE(log.has_value());

  // A bare "node" is searched for; a full path would not be.
  auto server = os::start(testing::server_start("node", server_dir, log_path));
  ASSERT_FALSE(server.has_value());
  log->line("node spawn FAILED: " + server.error().description);
  // The description is written verbatim after the caller's prefix.
  EXPECT_EQ(testing::read_file(log_path), "node spawn FAILED: program not found\n");
}

TEST(BundledNode, IsStartedByItsFullPath) {
  testing::StandinRecords records;
  ScratchDir scratch;
  const auto resources = scratch.path() / "resources";
  const auto server_dir = resources / "nextjs-server";
  std::filesystem::create_directories(server_dir);
  const auto bundled = resources / "node.exe";
  const auto standin = testing::own_folder().parent_path() / "bin" / "node.exe";
  ASSERT_TRUE(CopyFileW(standin.c_str(), bundled.c_str(), FALSE));
  const auto log_path = scratch.path() / "solvaren.log";
  ASSERT_TRUE(LogFile::create(log_path).has_value());

  auto server = os::start(testing::server_start(bundled, server_dir, log_path));
  ASSERT_TRUE(server.has_value()) << server.error().description;
  testing::ProcessObserver observer(server->id());
  EXPECT_EQ(observer.wait_exit_code(60s), 0u);
  const auto started = records.wait_for(1);
  ASSERT_EQ(started.size(), 1u);
  std::error_code ignored;
  EXPECT_TRUE(
      std::filesystem::equivalent(std::filesystem::u8path(started[0].program), bundled, ignored));
  // argv[0] is the bundled program's full path, and the only argument is server.js inside the
  // server folder.
  EXPECT_EQ(started[0].argv, (std::vector<std::string>{testing::utf8(bundled),
                                                       testing::utf8(server_dir / "server.js")}));
  // The command line opens with that full path in quotes.
  EXPECT_TRUE(started[0].command_line.starts_with("\"" + testing::utf8(bundled) + "\" "))
      << started[0].command_line;
}

}  // namespace
}  // namespace solvaren
