// The log file's handles on Windows: creating empties, appending never creates, every
// writer writes at the end, and the temporary folder follows the system's setting.
#include <windows.h>

#include <gtest/gtest.h>

#include "lib/log_file.h"
#include "lib/os/os.h"
#include "support.h"

namespace solvaren {
namespace {

using testing::read_file;
using testing::ScopedVariable;
using testing::ScratchDir;

// Three writers share the file: LogFile::line, a second append handle and append_log_line. Each
// write lands after whatever the others wrote, so the five lines appear in call order.
TEST(Files, CreateEmptiesAndWritersShareTheEndOfTheFile) {
  ScratchDir scratch;
  const auto path = scratch.path() / "solvaren.log";
  // Leftover content from an earlier run, which create has to discard.
  testing::write_file(path, "from an earlier run\n");

  auto log = LogFile::create(path);
  ASSERT_TRUE(log.has_value()) << log.error().description;
  // create truncates the file before anything is written.
  EXPECT_EQ(read_file(path), "");
  log->line("resource_dir = first");
  // A second handle opened while the log still holds its own, in the way the server's output is
  // opened.
  auto server_output = os::open_append(path);
  ASSERT_TRUE(server_output.has_value()) << server_output.error().description;
  EXPECT_TRUE(server_output->write_all("server says hello\n"));
  log->line("node spawned OK, pid = 42");
  append_log_line(path, "HTTP test after 1 polls: HTTP/1.1 200 OK");
  EXPECT_TRUE(server_output->write_all("server says bye\n"));
  EXPECT_EQ(read_file(path),
            "resource_dir = first\nserver says hello\nnode spawned OK, pid = 42\n"
            "HTTP test after 1 polls: HTTP/1.1 200 OK\nserver says bye\n");

  // The file stays deletable while the handles are open.
  EXPECT_TRUE(DeleteFileW(path.c_str()));
}

// A second create succeeds while the leftover handle is still open, and it empties the file. The
// leftover handle's next write goes to the new end, not to its old offset, so nothing from the
// first start remains.
TEST(Files, ASecondStartEmptiesTheLogThatALeftoverServerStillAppendsTo) {
  ScratchDir scratch;
  const auto path = scratch.path() / "solvaren.log";
  auto first = LogFile::create(path);
  ASSERT_TRUE(first.has_value());
  first->line("first start");
  auto leftover = os::open_append(path);
  ASSERT_TRUE(leftover.has_value());
  EXPECT_TRUE(leftover->write_all("leftover before\n"));

  auto second = LogFile::create(path);
  ASSERT_TRUE(second.has_value()) << second.error().description;
  second->line("second start");
  EXPECT_TRUE(leftover->write_all("leftover after\n"));
  EXPECT_EQ(read_file(path), "second start\nleftover after\n");
}

TEST(Files, CreateFailsInAMissingFolder) {
  ScratchDir scratch;
  auto created = LogFile::create(scratch.path() / "missing" / "solvaren.log");
  ASSERT_FALSE(created.has_value());
  // The description ends with the system error code in parentheses; 3 is "path not found", because
  // the folder is missing.
  EXPECT_TRUE(created.error().description.ends_with(" (os error 3)"))
      << created.error().description;
}

TEST(Files, AppendingNeverCreatesTheFile) {
  ScratchDir scratch;
  const auto path = scratch.path() / "missing.log";
  auto opened = os::open_append(path);
  ASSERT_FALSE(opened.has_value());
  // Code 2 is "file not found": opening for append never creates the file.
  EXPECT_TRUE(opened.error().description.ends_with(" (os error 2)")) << opened.error().description;
  // append_log_line reports nothing; a line aimed at a missing file is simply dropped, and the
  // file stays absent.
  append_log_line(path, "lost");
  EXPECT_FALSE(os::exists(path));
}

TEST(Files, CreateFailsOnAReadOnlyFile) {
  ScratchDir scratch;
  const auto path = scratch.path() / "solvaren.log";
  testing::write_file(path, "kept\n");
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  // Probes whether this system lets a read-only file be opened for writing. If it does, the
  // failure expected below cannot occur, so the attribute is restored and the test is skipped.
  HANDLE writable = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (writable != INVALID_HANDLE_VALUE) {
    CloseHandle(writable);
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    GTEST_SKIP() << "read-only files can be written here (Wine run by the superuser)";
  }
  auto created = LogFile::create(path);
  ASSERT_FALSE(created.has_value());
  // Code 5 is "access denied", caused by the read-only attribute.
  EXPECT_TRUE(created.error().description.ends_with(" (os error 5)"))
      << created.error().description;
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(Files, ExistsForFilesAndFolders) {
  ScratchDir scratch;
  testing::write_file(scratch.path() / "server.js", "");
  EXPECT_TRUE(os::exists(scratch.path()));
  EXPECT_TRUE(os::exists(scratch.path() / "server.js"));
  EXPECT_FALSE(os::exists(scratch.path() / "nextjs-server"));
}

TEST(Files, TemporaryFolderFollowsTmp) {
  ScratchDir scratch;
  ScopedVariable tmp(L"TMP", scratch.path().wstring());
  // As the system reports it, with its closing backslash.
  EXPECT_EQ(os::temp_dir().wstring(), scratch.path().wstring() + L"\\");
  // The log sits directly in that folder. Joining onto the trailing backslash adds no second
  // separator, so both sides match.
  EXPECT_EQ(log_file_path().wstring(), (scratch.path() / "solvaren.log").wstring());
}

}  // namespace
}  // namespace solvaren
