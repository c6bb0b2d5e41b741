// `ServerProcess`: store, take, stop, and the lock that a failing holder leaves broken.
#include <gtest/gtest.h>

#include "child_watch.h"
#include "lib/server_process.h"
#include "oriel/panic.h"

namespace solvaren {
namespace {

using testing::process_state;
using testing::wait_until_collected;

// EXPECT_TRUE is used because gtest's ASSERT macros only compile in functions that return void.
os::ChildProcess start_sleeper() {
  os::StartSpec spec;
  spec.program = "sleep";
  spec.args = {"30"};
  auto child = os::start(std::move(spec));
  EXPECT_TRUE(child.has_value());
  return std::move(*child);
}

bool is_running(pid_t pid) {
  char state = process_state(pid);
  // 0 means no such process and 'Z' means it ended but was not reaped; every other state counts as
  // running.
  return state != 0 && state != 'Z';
}

// Ends a process that a test left running on purpose.
void kill_and_collect(pid_t pid) {
  ::kill(pid, SIGKILL);
  // Waiting for the reap after SIGKILL keeps a zombie from outliving the test.
  EXPECT_TRUE(wait_until_collected(pid));
}

// An empty slot gives nullopt, and stopping it neither fails nor marks the lock broken.
TEST(ServerProcessTest, TakeFromEmptyGivesNothing) {
  ServerProcess state;
  EXPECT_FALSE(state.take().has_value());
  stop_server(state);  // nothing to do
  EXPECT_FALSE(state.broken());
}

// stop_server must both terminate and reap the child, and then leave the slot empty, so a second
// call finds nothing.
TEST(ServerProcessTest, StopServerTerminatesAndEmptiesTheSlot) {
  ServerProcess state;
  os::ChildProcess child = start_sleeper();
  pid_t pid = static_cast<pid_t>(child.id());
  ASSERT_TRUE(state.store(std::move(child)));

  stop_server(state);
  EXPECT_TRUE(wait_until_collected(pid)) << "no zombie may stay behind";
  EXPECT_FALSE(state.take().has_value());
  stop_server(state);  // a second stop finds the slot empty
}

// A second store() replaces the record: the first record is dropped but its process keeps running.
// Dropping a taken record also leaves its process running, so the test kills both itself.
TEST(ServerProcessTest, StoringOverARecordClosesItWithoutTerminating) {
  ServerProcess state;
  os::ChildProcess first = start_sleeper();
  pid_t first_pid = static_cast<pid_t>(first.id());
  os::ChildProcess second = start_sleeper();
  pid_t second_pid = static_cast<pid_t>(second.id());
  ASSERT_TRUE(state.store(std::move(first)));
  ASSERT_TRUE(state.store(std::move(second)));

  EXPECT_TRUE(is_running(first_pid));
  std::optional<os::ChildProcess> taken = state.take();
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->id(), static_cast<uint32_t>(second_pid));
  taken.reset();  // dropping the record does not terminate either
  EXPECT_TRUE(is_running(second_pid));
  kill_and_collect(first_pid);
  kill_and_collect(second_pid);
}

// An exception thrown inside with_slot leaves the object broken. From then on, stop_server does
// nothing, take() returns nothing and store() refuses with false, so the test must end both
// children itself.
TEST(ServerProcessTest, PanicWhileHoldingTheLockBreaksItForGood) {
  ServerProcess state;
  os::ChildProcess child = start_sleeper();
  pid_t pid = static_cast<pid_t>(child.id());
  ASSERT_TRUE(state.store(std::move(child)));

  EXPECT_THROW(state.with_slot([](std::optional<os::ChildProcess>&) {
    throw oriel::PanicUnwind{"failure while holding the lock"};
  }),
               oriel::PanicUnwind);
  EXPECT_TRUE(state.broken());

  stop_server(state);  // skips its work
  EXPECT_TRUE(is_running(pid));
  EXPECT_FALSE(state.take().has_value());
  os::ChildProcess refused = start_sleeper();
  pid_t refused_pid = static_cast<pid_t>(refused.id());
  EXPECT_FALSE(state.store(std::move(refused)));
  kill_and_collect(pid);
  kill_and_collect(refused_pid);
}

// Moving carries the stored child into the new object and leaves the source empty. Stopping
// through the new object reaps the original child.
TEST(ServerProcessTest, MovingForRegistrationKeepsTheSlot) {
  ServerProcess original;
  os::ChildProcess child = start_sleeper();
  pid_t pid = static_cast<pid_t>(child.id());
  ASSERT_TRUE(original.store(std::move(child)));
  ServerProcess registered(std::move(original));
  EXPECT_FALSE(original.take().has_value());
  stop_server(registered);
  EXPECT_TRUE(wait_until_collected(pid));
}

}  // namespace
}  // namespace solvaren
