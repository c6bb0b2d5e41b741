// Child processes of the Linux OS layer: arguments, environment, working folder, output,
// the search for a bare program name, termination through the pidfd and reaping.
#include <gtest/gtest.h>
#include <unistd.h>

#include "child_watch.h"
#include "lib/os/os.h"
#include "temp_folder.h"

namespace solvaren {
namespace {

using testing::process_state;
using testing::read_file;
using testing::TempFolder;
using testing::wait_until_collected;

// Starts `sh -c script` with its output in `out_path`, waits until it has ended.
os::Result<os::ChildProcess> run_shell(const std::string& script, os::StartSpec spec,
                                       const std::filesystem::path& out_path) {
  // "script-name" follows the script, so sh makes it $0; the first test echoes $0 to check that
  // arguments arrive in order.
  spec.program = "sh";
  spec.args = {"-c", script, "script-name"};
  // Both streams share one file. Standard error is opened in append mode, so its writes land after
  // what standard output has written instead of overwriting from offset 0.
  auto out = os::create_truncate(out_path);
  auto err = os::open_append(out_path);
  spec.output = os::Output::kFiles;
  spec.stdout_file = std::move(*out);
  spec.stderr_file = std::move(*err);
  auto child = os::start(std::move(spec));
  if (child) {
    // The child has ended once this returns, so the caller can read the whole output file without
    // racing it.
    EXPECT_TRUE(wait_until_collected(static_cast<pid_t>(child->id())));
  }
  return child;
}

// HOSTNAME is set here and also given in extra_env, so the expected output shows which value wins.
// The lower-case "hostname" is a separate variable, because names are case-sensitive.
TEST(OsProcessTest, ChildGetsArgumentsEnvironmentFolderAndOutput) {
  TempFolder folder;
  ::setenv("HOSTNAME", "inherited", 1);
  ::setenv("hostname", "lower-case-stays", 1);
  ::setenv("SOLVAREN_TEST_INHERITED", "yes", 1);
  os::StartSpec spec;
  spec.extra_env = {{"PORT", "3456"}, {"HOSTNAME", "127.0.0.1"}};
  spec.working_dir = folder.path();
  std::filesystem::path out = folder.path() / "out.txt";
  auto child = run_shell(
      "echo \"$0|$PORT|$HOSTNAME|$hostname|$SOLVAREN_TEST_INHERITED|$(pwd)\"; echo oops >&2",
      std::move(spec), out);
  ASSERT_TRUE(child.has_value()) << child.error().description;
  EXPECT_GT(child->id(), 0u);
  // The expected text is the echoed line, where $(pwd) equals working_dir, followed by "oops" from
  // standard error. The order holds because of the append-mode file in run_shell.
  EXPECT_EQ(read_file(out), "script-name|3456|127.0.0.1|lower-case-stays|yes|" +
                                folder.path().string() + "\noops\n");
  ::unsetenv("hostname");
  ::unsetenv("SOLVAREN_TEST_INHERITED");
}

// PORT is inherited as 1 and also given as 3456. A duplicate entry would make grep count 2, so "1"
// proves the extra value replaced the inherited one instead of being added beside it.
TEST(OsProcessTest, ExtraVariableIsAddedOnce) {
  TempFolder folder;
  ::setenv("PORT", "1", 1);
  os::StartSpec spec;
  spec.extra_env = {{"PORT", "3456"}};
  std::filesystem::path out = folder.path() / "out.txt";
  ASSERT_TRUE(run_shell("env | grep -c '^PORT='", std::move(spec), out).has_value());
  EXPECT_EQ(read_file(out), "1\n");
  ::unsetenv("PORT");
}

TEST(OsProcessTest, BareNameIsSearchedInTheChildsPath) {
  TempFolder folder;
  std::filesystem::path tool = folder.path() / "solvaren-test-tool";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // script before its permissions are set and it is started.
  std::ofstream(tool) << "#!/bin/sh\necho found \"$@\"\n";
  // owner_all makes the script executable for the owner, so the PATH search can run it through its
  // #!/bin/sh line.
  std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
  std::filesystem::path out = folder.path() / "out.txt";

  os::StartSpec spec;
  spec.program = "solvaren-test-tool";
  // "a b" is one argument. The script's "$@" passes it on, and echo prints it after "found".
  spec.args = {"a b"};
  // The program is found only because the search uses the PATH given to the child, not the PATH of
  // the test process.
  spec.extra_env = {{"PATH", folder.path().string() + ":/usr/bin:/bin"}};
  spec.output = os::Output::kFiles;
  spec.stdout_file = std::move(*os::create_truncate(out));
  spec.stderr_file = std::move(*os::open_append(out));
  auto child = os::start(std::move(spec));
  ASSERT_TRUE(child.has_value()) << child.error().description;
  ASSERT_TRUE(wait_until_collected(static_cast<pid_t>(child->id())));
  EXPECT_EQ(read_file(out), "found a b\n");
}

TEST(OsProcessTest, UnknownProgramIsNotFound) {
  os::StartSpec spec;
  spec.program = "solvaren-no-such-program";
  auto child = os::start(std::move(spec));
  ASSERT_FALSE(child.has_value());
  EXPECT_EQ(child.error().description, "program not found");

  // Even "sh" is not found when the child's PATH holds only a missing folder, which shows the
  // search uses extra_env's PATH.
  os::StartSpec without_path;
  without_path.program = "sh";
  without_path.extra_env = {{"PATH", "/nonexistent"}};
  auto missing = os::start(std::move(without_path));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().description, "program not found");
}

TEST(OsProcessTest, MissingWorkingFolderFailsWithTheSystemsMessage) {
  os::StartSpec spec;
  spec.program = "sh";
  spec.args = {"-c", "true"};
  spec.working_dir = "/nonexistent/solvaren-server";
  auto child = os::start(std::move(spec));
  ASSERT_FALSE(child.has_value());
  // The description is the system's text for the failure code, followed by the number in
  // parentheses; 2 is ENOENT on Linux.
  EXPECT_EQ(child.error().description, "No such file or directory (os error 2)");
}

TEST(OsProcessTest, NullDeviceOutput) {
  os::StartSpec spec;
  spec.program = "sh";
  spec.args = {"-c", "echo hidden; echo hidden >&2"};
  spec.output = os::Output::kNullDevice;
  auto child = os::start(std::move(spec));
  ASSERT_TRUE(child.has_value());
  // Only a successful start and the reaping are checked; nothing written to the null device can be
  // observed.
  EXPECT_TRUE(wait_until_collected(static_cast<pid_t>(child->id())));
}

TEST(OsProcessTest, TerminateKillsAndTheChildIsCollected) {
  os::StartSpec spec;
  spec.program = "sleep";
  spec.args = {"30"};
  auto child = os::start(std::move(spec));
  ASSERT_TRUE(child.has_value());
  // The pid is kept before close(), because the test still needs it after the record is closed.
  pid_t pid = static_cast<pid_t>(child->id());
  // process_state gives 0 once no such process exists, so a non-zero value means the child is
  // present before terminate().
  EXPECT_NE(process_state(pid), 0);
  EXPECT_TRUE(child->terminate().has_value());
  child->close();
  // On failure the state is printed, for example 'Z' for a child that ended but was never reaped.
  EXPECT_TRUE(wait_until_collected(pid)) << "left as state " << process_state(pid);
}

TEST(OsProcessTest, CloseNeitherTerminatesNorWaits) {
  os::StartSpec spec;
  spec.program = "sleep";
  // The sleep is short so that the child ends by itself during the test, yet long enough to still
  // be running right after close().
  spec.args = {"0.3"};
  auto child = os::start(std::move(spec));
  ASSERT_TRUE(child.has_value());
  pid_t pid = static_cast<pid_t>(child->id());
  child->close();
  // Still running: sleeping, running, or for a moment in a disk wait ('D') on a busy machine;
  // not ended ('Z') and not gone (0).
  char state = process_state(pid);
  EXPECT_TRUE(state == 'S' || state == 'R' || state == 'D') << state;
  // It ends by itself and is collected without anyone waiting for it here.
  EXPECT_TRUE(wait_until_collected(pid));
}

TEST(OsProcessTest, TerminatingAnEndedChildCountsAsDone) {
  os::StartSpec spec;
  spec.program = "true";
  auto child = os::start(std::move(spec));
  ASSERT_TRUE(child.has_value());
  // `true` has already exited and been reaped, so terminate() is called on a process that no
  // longer exists and must still report success.
  ASSERT_TRUE(wait_until_collected(static_cast<pid_t>(child->id())));
  EXPECT_TRUE(child->terminate().has_value());
}

TEST(OsProcessTest, RunAndCaptureGivesStandardOutputOnly) {
  // The output holds standard output only ("err" is not included), and exit status 3 does not turn
  // the call into an error.
  auto output = os::run_and_capture("sh", {"-c", "echo out; echo err >&2; exit 3"});
  ASSERT_TRUE(output.has_value());
  EXPECT_EQ(*output, "out\n");
  EXPECT_FALSE(os::run_and_capture("solvaren-no-such-program", {}).has_value());
}

}  // namespace
}  // namespace solvaren
