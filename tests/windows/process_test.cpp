// Starting processes on Windows: the program search, the command line, the environment,
// the working directory, the log handles, run-and-capture, termination and error texts.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "lib/log_file.h"
#include "lib/os/os.h"
#include "lib/os/windows/wide.h"
#include "lib/server_process.h"
#include "server_start.h"
#include "support.h"

namespace solvaren {
namespace {

using namespace std::chrono_literals;
using testing::lines_of;
using testing::ProcessObserver;
using testing::read_file;
using testing::ScopedVariable;
using testing::ScratchDir;
using testing::StandinRecords;
using testing::utf8;

constexpr auto kLongEnough = 60s;

// Fetches the system's text for an error code and trims the CR, LF and spaces at its end, so it
// can be compared with error descriptions.
std::string system_message(DWORD code) {
  wchar_t buffer[512];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, buffer, 512, nullptr);
  while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n' ||
                        buffer[length - 1] == L' ')) {
    --length;
  }
  return os::windows::to_utf8(std::wstring_view(buffer, length));
}

bool same_file(const std::string& a, const std::filesystem::path& b) {
  std::error_code ignored;
  // Compares file identity rather than spelling; any error, such as a missing file, counts as not
  // the same.
  return std::filesystem::equivalent(std::filesystem::u8path(a), b, ignored);
}

// A resources folder with a space and a non-ASCII letter in its path, holding
// nextjs-server/server.js.
struct ServerFolder {
  // scratch is declared first, so it is built before the paths that are derived from it.
  ScratchDir scratch;
  // The space and the é check the quoting and UTF-8 handling of paths in the command line.
  std::filesystem::path resources = scratch.path() / L"app r\u00e9s";
  std::filesystem::path server_dir = resources / "nextjs-server";
  std::filesystem::path log_path = scratch.path() / "solvaren.log";

  ServerFolder() {
    std::filesystem::create_directories(server_dir);
    testing::write_file(server_dir / "server.js", "// served elsewhere\n");
  }
};

TEST(ServerStart, NodeGetsScriptVariablesFolderAndLogsItsOutput) {
  StandinRecords records;
  ServerFolder folder;
  // The inherited name differs only in case, so it must be replaced rather than kept beside PORT.
  ScopedVariable lower_port(L"port", L"80");  // inherited with other case: replaced
  auto log = LogFile::create(folder.log_path);
  ASSERT_TRUE(log.has_value()) << log.error().description;
  log->line("before the start");

  auto server = os::start(testing::server_start("node", folder.server_dir, folder.log_path));
  ASSERT_TRUE(server.has_value()) << server.error().description;
  ProcessObserver observer(server->id());
  // Written after the start, so the child's output and this line interleave in one file.
  log->line("node spawned OK, pid = " + std::to_string(server->id()));
  ASSERT_EQ(observer.wait_exit_code(kLongEnough), 0u);

  const auto started = records.wait_for(1);
  ASSERT_EQ(started.size(), 1u);
  const auto& node = started[0];
  EXPECT_TRUE(same_file(node.program, testing::own_folder() / "node.exe")) << node.program;
  const std::string script = utf8(folder.server_dir / "server.js");
  // The program name and the script path are each quoted; the script path holds a space.
  EXPECT_EQ(node.command_line, "\"node\" \"" + script + "\"");
  EXPECT_EQ(node.argv, (std::vector<std::string>{"node", script}));
  EXPECT_TRUE(same_file(node.cwd, folder.server_dir)) << node.cwd;

  std::vector<std::string> address_variables;
  for (const auto& entry : node.env) {
    // Searches for '=' from index 1, so a name that starts with '=', such as "=C:", keeps it.
    const std::string name = entry.substr(0, entry.find('=', 1));
    std::string upper = name;
    // Upper-casing catches the inherited "port" too, so a leftover duplicate would appear as a
    // fourth entry.
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    if (upper == "PORT" || upper == "HOSTNAME" || upper == "NEXTAUTH_URL") {
      address_variables.push_back(entry);
    }
  }
  std::sort(address_variables.begin(), address_variables.end());
  EXPECT_EQ(address_variables,
            (std::vector<std::string>{"HOSTNAME=127.0.0.1", "NEXTAUTH_URL=http://localhost:3456",
                                      "PORT=3456"}));
  // (The order of the block is checked in EnvironmentBlock: Wine rearranges a new
  // process's environment before the program sees it.)
  EXPECT_NE(std::find(node.env.begin(), node.env.end(),
                      "SOLVAREN_STANDIN_RECORDS=" + utf8(records.folder())),
            node.env.end());

  const auto lines = lines_of(read_file(folder.log_path));
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "before the start");
  // The child's lines and ours may come in either order, so each is looked for anywhere in the
  // log.
  for (const char* expected : {"stand-in node: standard output", "stand-in node: standard error",
                               "node spawned OK, pid = "}) {
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.starts_with(expected);
    })) << expected;
  }
}

TEST(ServerStart, OutputGoesToTheNullDeviceWhenAsked) {
  StandinRecords records;
  ServerFolder folder;
  // Starts from an empty log that must stay empty.
  testing::write_file(folder.log_path, "");
  auto spec = testing::server_start("node", folder.server_dir, folder.log_path);
  // Clears both file targets, so the null device is the only place output can go.
  spec.stdout_file = {};
  spec.stderr_file = {};
  spec.output = os::Output::kNullDevice;
  auto server = os::start(std::move(spec));
  ASSERT_TRUE(server.has_value()) << server.error().description;
  ProcessObserver observer(server->id());
  ASSERT_EQ(observer.wait_exit_code(kLongEnough), 0u);
  EXPECT_EQ(records.wait_for(1).size(), 1u);
  EXPECT_EQ(read_file(folder.log_path), "");
}

TEST(ServerStart, MissingWorkingDirectoryFailsWithTheSystemMessage) {
  ServerFolder folder;
  const auto missing = folder.resources / "no-such-folder";
  auto server = os::start(testing::server_start("node", missing, folder.log_path));
  ASSERT_FALSE(server.has_value());
  // 267 is ERROR_DIRECTORY; the description is the system text followed by the code in
  // parentheses.
  EXPECT_EQ(server.error().description, system_message(ERROR_DIRECTORY) + " (os error 267)");
  // Ensures the comparison above is not passing on two empty texts.
  EXPECT_NE(system_message(ERROR_DIRECTORY), "");
}

TEST(ProgramSearch, ChildPathComesFirstThenOurOwnFolderBeforeOurPath) {
  StandinRecords records;
  ScratchDir elsewhere;
  ASSERT_TRUE(CopyFileW((testing::own_folder() / "node.exe").c_str(),
                        (elsewhere.path() / "node.exe").c_str(), FALSE));

  os::StartSpec with_child_path;
  with_child_path.program = "node";
  // The child's own PATH, given through extra_env, is searched first, so the copy elsewhere wins
  // over the one beside the test executable.
  with_child_path.extra_env = {{"PATH", utf8(elsewhere.path())}};
  auto first = os::start(std::move(with_child_path));
  ASSERT_TRUE(first.has_value()) << first.error().description;
  ProcessObserver first_observer(first->id());
  ASSERT_EQ(first_observer.wait_exit_code(kLongEnough), 0u);
  auto started = records.wait_for(1);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_TRUE(same_file(started[0].program, elsewhere.path() / "node.exe")) << started[0].program;

  // Now our PATH points elsewhere and the child gets none, so our own folder must come before our
  // PATH.
  ScopedVariable path(L"PATH", elsewhere.path().wstring());
  os::StartSpec plain;
  plain.program = "node";
  auto second = os::start(std::move(plain));
  ASSERT_TRUE(second.has_value()) << second.error().description;
  ProcessObserver second_observer(second->id());
  ASSERT_EQ(second_observer.wait_exit_code(kLongEnough), 0u);
  started = records.wait_for(2);
  ASSERT_EQ(started.size(), 2u);
  // Counted over both records instead of indexed, so the check does not rely on record order. The
  // first start went elsewhere, so exactly one record is ours.
  const int own = same_file(started[0].program, testing::own_folder() / "node.exe") +
                  same_file(started[1].program, testing::own_folder() / "node.exe");
  EXPECT_EQ(own, 1);
}

TEST(ProgramSearch, UnknownNameIsProgramNotFound) {
  os::StartSpec spec;
  spec.program = "no-such-program";
  auto started = os::start(std::move(spec));
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error().description, "program not found");
  // run_and_capture uses the same search and the same failure text.
  auto captured = os::run_and_capture("no-such-program", {});
  ASSERT_FALSE(captured.has_value());
  EXPECT_EQ(captured.error().description, "program not found");
}

TEST(RunAndCapture, ReturnsStandardOutputOnlyAndWaits) {
  StandinRecords records;
  ScratchDir scratch;
  // CR LF pairs, a 0xff byte and a control byte must all come back byte for byte.
  const std::string fixture = "line one\r\nline two\r\n\xff binary \x01\n";
  testing::write_file(scratch.path() / "fixture.txt", fixture);
  ScopedVariable netstat(L"SOLVAREN_STANDIN_NETSTAT", (scratch.path() / "fixture.txt").wstring());
  auto output = os::run_and_capture("cmd", {"/c", "echo a b"});
  ASSERT_TRUE(output.has_value()) << output.error().description;
  EXPECT_EQ(*output, fixture);  // standard error is not part of it
  const auto started = records.wait_for(1);
  ASSERT_EQ(started.size(), 1u);
  // "echo a b" holds spaces, so it is quoted as one argument.
  EXPECT_EQ(started[0].command_line, "\"cmd\" /c \"echo a b\"");
}

TEST(Termination, StopServerEndsTheServerWithExitCodeOne) {
  StandinRecords records;
  ScratchDir scratch;
  ScopedVariable serve(L"SOLVAREN_STANDIN_SERVE", L"1");
  os::StartSpec spec;
  spec.program = "node";
  spec.extra_env = {{"PORT", "0"}};  // any free port: it only has to keep running
  auto server = os::start(std::move(spec));
  ASSERT_TRUE(server.has_value()) << server.error().description;
  ProcessObserver observer(server->id());
  ASSERT_TRUE(observer.found());
  EXPECT_EQ(records.wait_for(1).size(), 1u);
  // A zero wait returns nothing while the process is still running.
  EXPECT_FALSE(observer.wait_exit_code(0ms).has_value());  // still running

  ServerProcess state;
  // The process moves into the slot; stop_server takes it out, terminates it and leaves the slot
  // empty.
  ASSERT_TRUE(state.store(std::move(*server)));
  stop_server(state);
  EXPECT_EQ(observer.wait_exit_code(kLongEnough), 1u);
  EXPECT_FALSE(state.take().has_value());
  // A second stop on the empty slot has nothing to end.
  stop_server(state);  // an empty slot: nothing happens
}

TEST(Termination, AnEndedProcessCountsAsTerminated) {
  StandinRecords records;
  os::StartSpec spec;
  spec.program = "taskkill";
  auto child = os::start(std::move(spec));
  ASSERT_TRUE(child.has_value()) << child.error().description;
  ProcessObserver observer(child->id());
  ASSERT_EQ(observer.wait_exit_code(kLongEnough), 0u);
  // Terminating a process that has already exited still reports success, and its exit code stays
  // 0.
  EXPECT_TRUE(child->terminate().has_value());
  EXPECT_EQ(observer.wait_exit_code(0ms), 0u);
}

}  // namespace
}  // namespace solvaren
