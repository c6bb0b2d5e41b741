/*
 * Checks two pieces of core state: the per-type state registry reached through an application
 * handle, and the Responder that carries a command's single answer to a delivery callback. The
 * registry tests require the first value stored for a type to be kept and later ones refused,
 * including when eight threads race. The Responder tests share one Deliveries recorder. They
 * require copies to share one answer, only the first resolve or reject to be delivered, and
 * dropping an unanswered Responder to deliver one rejection.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "core/app_core.h"
#include "fakes.h"

namespace oriel {
namespace {

struct ServerState {
  int pid = 0;
};

// Builds an application over a fake backend with a fresh record and a default builder and context,
// and returns its handle for the registry tests.
AppHandle make_handle() {
  auto app = detail::build_app(
      Builder{}, Context{},
      std::make_unique<testing::FakeBackend>(std::make_shared<testing::FakeBackend::Record>()));
  return app->handle();
}

TEST(StateRegistry, HoldsOneValuePerTypeAndRefusesASecond) {
  AppHandle app = make_handle();
  EXPECT_EQ(app.state<ServerState>(), nullptr);
  EXPECT_TRUE(app.manage(ServerState{42}));
  // The refused ServerState{7} must leave the stored value untouched, as the pid check below
  // confirms.
  EXPECT_FALSE(app.manage(ServerState{7})) << "a second value of a type is refused";
  ASSERT_NE(app.state<ServerState>(), nullptr);
  EXPECT_EQ(app.state<ServerState>()->pid, 42) << "the first value stays";
  EXPECT_TRUE(app.manage(std::string("other type")));
  EXPECT_EQ(*app.state<std::string>(), "other type");
}

// Eight threads race to insert an int under the same type key, and insert reports true only for
// the one that stored its value, so the atomic count must end at exactly one.
TEST(StateRegistry, ConcurrentRegistrationsKeepExactlyOne) {
  detail::StateRegistry registry;
  std::atomic<int> kept{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      if (registry.insert(typeid(int), std::make_shared<int>(i))) ++kept;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(kept, 1);
}

struct Deliveries {
  std::mutex mutex;
  std::vector<std::pair<bool, Json>> seen;
  // Each Responder made here appends (ok, value) under the mutex, because the racing test calls
  // the callback from worker threads.
  Responder responder() {
    return Responder([this](bool ok, Json value) {
      std::lock_guard lock(mutex);
      seen.emplace_back(ok, std::move(value));
    });
  }
};

TEST(Responder, FirstAnswerWins) {
  Deliveries deliveries;
  {
    Responder reply = deliveries.responder();
    // The copy shares answered state with reply: answering through copy makes reply report
    // answered and silences its later reject and resolve.
    Responder copy = reply;
    EXPECT_FALSE(reply.answered());
    copy.resolve(Json{{"value", 1}});
    reply.reject("late");
    reply.resolve(2);
    EXPECT_TRUE(reply.answered());
  }
  // Checked after the scope closes, so an answer sent when the copies are destroyed would also be
  // counted; only the first resolve may appear.
  ASSERT_EQ(deliveries.seen.size(), 1u);
  EXPECT_TRUE(deliveries.seen[0].first);
  EXPECT_EQ(deliveries.seen[0].second, (Json{{"value", 1}}));
}

TEST(Responder, RacingThreadsDeliverExactlyOnce) {
  Deliveries deliveries;
  {
    Responder reply = deliveries.responder();
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
      // Each thread captures its own copy of reply by value; even indices resolve and odd ones
      // reject, so both kinds of answer race.
      threads.emplace_back([reply, i] {
        if (i % 2 == 0) {
          reply.resolve(i);
        } else {
          reply.reject(i);
        }
      });
    }
    for (auto& thread : threads) thread.join();
  }
  EXPECT_EQ(deliveries.seen.size(), 1u);
}

TEST(Responder, DroppedWithoutAnswerRejectsOnce) {
  Deliveries deliveries;
  { Responder reply = deliveries.responder(); }
  // Letting the only Responder go out of scope with no answer delivers a single rejection carrying
  // a fixed message.
  ASSERT_EQ(deliveries.seen.size(), 1u);
  EXPECT_FALSE(deliveries.seen[0].first);
  EXPECT_EQ(deliveries.seen[0].second, "command produced no answer");
}

}  // namespace
}  // namespace oriel
