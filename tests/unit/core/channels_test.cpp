// The shell's bookkeeping of the pages' channels: what is sent waits, in order, for the page
// that made the channel, and only that page gets it.
#include "core/channels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/app_core.h"
#include "fakes.h"
#include "oriel/channel.h"

namespace oriel::detail {
namespace {

// Accepts only the exact upper-case prefix followed by a plain decimal id from 1 to kMaxChannelId.
// 9007199254740991 is 2^53 - 1, and one more is rejected, as are zero, signs, spaces, trailing
// text and a value past 64 bits.
TEST(ChannelArgument, OnlyThePrefixAndAnIdInRange) {
  EXPECT_EQ(parse_channel_argument("__CHANNEL__:1"), 1u);
  EXPECT_EQ(parse_channel_argument("__CHANNEL__:9007199254740991"), kMaxChannelId);
  for (const char* text : {"", "__CHANNEL__:", "__CHANNEL__:0", "__CHANNEL__:-1",
                           "__CHANNEL__:9007199254740992", "__CHANNEL__:1x", "__CHANNEL__: 1",
                           "__channel__:1", "1", "__CHANNEL__:18446744073709551616"}) {
    EXPECT_FALSE(parse_channel_argument(text)) << text;
  }
}

TEST(ChannelRegistry, MessagesWaitInOrderAndTheFirstOneNotifies) {
  ChannelRegistry registry;
  int notified = 0;
  // Arguments are the window label, the page number within that window, the channel id, and the
  // callback run when a message arrives on an empty queue.
  auto channel = registry.open("main", 1, 7, [&] { ++notified; });
  ASSERT_TRUE(channel);
  EXPECT_TRUE((*channel)->send(1));
  EXPECT_TRUE((*channel)->send(2));
  // The second send finds the first message still waiting, so no new notice is given.
  EXPECT_EQ(notified, 1) << "one notice until the page fetches";
  EXPECT_EQ(*registry.take("main", 1, 7), (std::vector<Json>{1, 2}));
  // A take drains the queue, so the next take returns an empty batch rather than an error.
  EXPECT_EQ(*registry.take("main", 1, 7), std::vector<Json>{});
  EXPECT_TRUE((*channel)->send(3));
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(*registry.take("main", 1, 7), std::vector<Json>{3});
  // The same id from the same page is the same channel.
  auto again = registry.open("main", 1, 7, [] {});
  ASSERT_TRUE(again);
  // Reopening returns the same shared state object, not a fresh channel.
  EXPECT_EQ(again->get(), channel->get());
}

TEST(ChannelRegistry, OnlyTheMakingPageFetches) {
  // Every refusal carries this same suffix after the channel id, whether the id was guessed or
  // belongs to another window or an earlier page.
  const std::string unknown =
      ": a page can only fetch from channels it made and passed to a command since it was loaded";
  ChannelRegistry registry;
  auto channel = registry.open("main", 1, 7, [] {});
  ASSERT_TRUE(channel);
  (*channel)->send("for page 1");
  // A guessed id, the same id in another window.
  EXPECT_EQ(registry.take("main", 1, 8).error(), "unknown channel 8" + unknown);
  EXPECT_EQ(registry.take("other", 1, 7).error(), "unknown channel 7" + unknown);
  // The next page of the window does not get the channels of the page before.
  registry.page_seen("main", 2);
  EXPECT_EQ(registry.take("main", 2, 7).error(), "unknown channel 7" + unknown);
  EXPECT_EQ(registry.take("main", 1, 7).error(), "unknown channel 7" + unknown);
  EXPECT_FALSE((*channel)->send("too late")) << "the channel closed with its page";
  EXPECT_FALSE(registry.open("main", 1, 9, [] {})) << "the page that asked is gone";
  // A window that closes takes its channels along.
  auto later = registry.open("main", 2, 7, [] {});
  ASSERT_TRUE(later);
  registry.forget_window("main");
  EXPECT_FALSE((*later)->send("gone"));
}

TEST(ChannelRegistry, SendersOnOtherThreadsKeepTheirOrder) {
  ChannelRegistry registry;
  auto channel = registry.open("main", 1, 7, [] {});
  ASSERT_TRUE(channel);
  constexpr int kCount = 10'000;
  // The lambda copies the shared channel state, so the sender thread holds it while the main
  // thread drains the registry.
  std::thread sender([state = *channel] {
    for (int n = 0; n < kCount; ++n) state->send(n);
  });
  std::vector<Json> received;
  // Keeps polling take until every message has arrived; batches may be empty or partial while the
  // sender is still running.
  while (received.size() < kCount) {
    auto batch = registry.take("main", 1, 7);
    ASSERT_TRUE(batch);
    for (Json& message : *batch) received.push_back(std::move(message));
  }
  sender.join();
  // Each value must land at its own index, which shows that order is kept across threads.
  for (int n = 0; n < kCount; ++n) ASSERT_EQ(received[n], n);
}

TEST(ReadChannel, TakesTheArgumentOfTheCallingPage) {
  auto app = build_app(
      Builder(), Context{},
      std::make_unique<testing::FakeBackend>(std::make_shared<testing::FakeBackend::Record>()));
  ASSERT_TRUE(app);
  AppHandle handle = app->handle();
  // Fields are the command, the args, two labels, the page URL and page number 3. The channel gets
  // registered under that page number.
  Invocation call{"plugin:updater|download",
                  Json{{"onEvent", "__CHANNEL__:42"}, {"bad", 42}},
                  "main",
                  "main",
                  "http://localhost:3456/",
                  3};
  // read_channel parses the named argument and opens the channel in the registry for the caller's
  // window and page.
  auto channel = read_channel(handle, call, "onEvent");
  ASSERT_TRUE(channel);
  ASSERT_TRUE(*channel);
  EXPECT_EQ((*channel)->id(), 42u);
  EXPECT_TRUE((*channel)->send("hello"));
  EXPECT_EQ(*handle.core().channels.take("main", 3, 42), std::vector<Json>{"hello"});

  // An absent argument is not an error: the result succeeds and holds an empty channel pointer.
  auto absent = read_channel(handle, call, "missing");
  ASSERT_TRUE(absent);
  EXPECT_FALSE(*absent);
  // A present argument that does not parse is an error naming the argument and the command part
  // after the bar.
  auto bad = read_channel(handle, call, "bad");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "invalid args `bad` for command `download`: expected a channel");
}

}  // namespace
}  // namespace oriel::detail
