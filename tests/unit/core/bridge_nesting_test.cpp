// Deeply nested messages through the whole bridge of the real application context: each is
// answered or refused with the bound's error, and none takes the process down (no copy or
// walk of an unbounded value ever runs).
#include <gtest/gtest.h>

#include "bridge/bridge_message.h"
#include "context/build_app_context.h"
#include "context/generated.h"
#include "core/app_core.h"
#include "fakes.h"

namespace oriel {
namespace {

struct Outcome {
  bool answered = false;
  bool ok = false;
  Json value;
};

class BridgeNesting : public ::testing::Test {
 protected:
  BridgeNesting() {
    auto built = detail::build_app(
        Builder(), solvaren::build_app_context(solvaren::generated::kAssetTable),
        std::make_unique<testing::FakeBackend>(std::make_shared<testing::FakeBackend::Record>()));
    EXPECT_TRUE(built);
    app_.emplace(std::move(*built));
    core().windows.add(window_);
  }

  detail::AppCore& core() { return app_->handle().core(); }

  // What a page at the served address gets for `message`.
  Outcome send(const std::string& message) {
    Outcome outcome;
    core().on_bridge_message("main", "http://localhost:3456/", 1, message,
                             Responder([&](bool ok, Json value) {
                               outcome = Outcome{true, ok, std::move(value)};
                             }));
    return outcome;
  }

  std::optional<App> app_;
  std::shared_ptr<testing::FakeWindow> window_ =
      std::make_shared<testing::FakeWindow>("main", "http://localhost:3456/");
};

// `inner` nested in arrays until the whole message is `depth` levels deep (the message object
// and `args` are two of them).
std::string message_of_depth(const std::string& command, const std::string& key, size_t depth,
                             const std::string& inner = "") {
  return R"({"command":")" + command + R"(","args":{"event":"deep","paths":["a"],")" + key +
         "\":" + std::string(depth - 2, '[') + inner + std::string(depth - 2, ']') + "}}";
}

TEST_F(BridgeNesting, DeepMessagesAreRefusedAndShallowOnesAnswered) {
  const std::string too_deep = "command message refused: arrays and objects nested deeper than " +
                               std::to_string(detail::kMaxMessageDepth) + " levels";
  Outcome listening =
      send(R"({"command":"plugin:event|listen","args":{"event":"deep","handler":7}})");
  ASSERT_TRUE(listening.ok) << listening.value;

  struct Case {
    std::string command, key;
    size_t depth;
    bool ok;
    std::string error;  // when refused
  };
  const std::string join_error =
      "invalid args `paths` for command `join`: expected an array of strings";
  const Case cases[] = {
      {"plugin:event|emit", "payload", 3, true, ""},
      {"plugin:event|emit", "payload", detail::kMaxMessageDepth, true, ""},
      {"plugin:event|emit", "payload", 1'000, false, too_deep},
      {"plugin:event|emit", "payload", 100'000, false, too_deep},
      {"plugin:event|emit", "payload", 1'000'000, false, too_deep},
      {"plugin:path|join", "paths", detail::kMaxMessageDepth, false, join_error},
      {"plugin:path|join", "paths", 1'000, false, too_deep},
      {"plugin:path|join", "paths", 100'000, false, too_deep},
      {"plugin:path|join", "paths", 1'000'000, false, too_deep},
  };
  for (const Case& c : cases) {
    window_->scripts.clear();
    Outcome outcome = send(message_of_depth(c.command, c.key, c.depth, "1"));
    ASSERT_TRUE(outcome.answered) << c.command << " " << c.depth;
    EXPECT_EQ(outcome.ok, c.ok) << c.command << " " << c.depth << " " << outcome.value;
    if (!c.ok) {
      EXPECT_EQ(outcome.value, c.error) << c.command << " " << c.depth;
    }
    // An emit that went through reached the listening page, with the whole payload.
    const bool delivered = c.ok && c.command == "plugin:event|emit";
    ASSERT_EQ(window_->scripts.size(), delivered ? 1u : 0u) << c.command << " " << c.depth;
    if (delivered) {
      const std::string& script = window_->scripts.front();
      EXPECT_NE(script.find(std::string(c.depth - 2, '[') + "1" + std::string(c.depth - 2, ']')),
                std::string::npos)
          << c.depth;
    }
  }
}

}  // namespace
}  // namespace oriel
