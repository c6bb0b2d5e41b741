/*
 * Checks the event bus and the listen, unlisten, emit and emit_to commands that drive it. These
 * commands run through run_event_command, which returns nothing for a command it does not know, an
 * error for bad arguments, or an answer plus a list of deliveries. Each delivery names a window
 * label, a page handler number and a message holding the event, the listener id and the payload;
 * delivery_script wraps a delivery into script text. Listeners are keyed by event name and id, may
 * target any window or one label, and are dropped when their window is forgotten. AppListeners
 * keeps a separate record of event, window and handler.
 */
#include "commands/app_listeners.h"
#include "commands/event_commands.h"

#include <gtest/gtest.h>

namespace oriel {
namespace {

// Flattens the optional-of-expected result into one Expected, turning an unclaimed command into a
// failure so each test asserts on a single value.
Expected<EventCommandResult> run(EventBus& bus, std::string_view command, const Json& args,
                                 const std::string& window = "main") {
  auto result = run_event_command(bus, command, args, window);
  if (!result) return fail("not an event command");
  return std::move(*result);
}

TEST(EventBus, EmitReachesEveryListenerOfTheEvent) {
  EventBus bus;
  auto first = run(bus, "listen", {{"event", "progress"}, {"handler", 7}});
  auto second = run(bus, "listen", {{"event", "progress"}, {"handler", 8}}, "other");
  auto unrelated = run(bus, "listen", {{"event", "done"}, {"handler", 9}});
  ASSERT_TRUE(first && second && unrelated);
  // listen answers with the new listener's id, and two listeners get different ids.
  EXPECT_NE(first->answer, second->answer);

  auto emitted = run(bus, "emit", {{"event", "progress"}, {"payload", {{"percent", 50}}}});
  ASSERT_TRUE(emitted);
  EXPECT_TRUE(emitted->answer.is_null());
  // Only the two progress listeners are reached, in the order they were added; the done listener
  // gets nothing, and emit itself answers null.
  ASSERT_EQ(emitted->deliveries.size(), 2u);
  EXPECT_EQ(emitted->deliveries[0].window_label, "main");
  EXPECT_EQ(emitted->deliveries[0].handler, 7u);
  // The message carries the id that listen answered, so the page can tell which of its listeners
  // it is for.
  EXPECT_EQ(emitted->deliveries[0].message,
            (Json{{"event", "progress"}, {"id", first->answer}, {"payload", {{"percent", 50}}}}));
  EXPECT_EQ(emitted->deliveries[1].window_label, "other");
  EXPECT_EQ(emitted->deliveries[1].handler, 8u);
}

TEST(EventBus, UnlistenStopsDeliveryAndIsHarmlessTwice) {
  EventBus bus;
  auto id = run(bus, "listen", {{"event", "tick"}, {"handler", 1}})->answer;
  EXPECT_TRUE(run(bus, "unlisten", {{"event", "tick"}, {"eventId", id}}));
  // A second unlisten of the same id still succeeds, so removing twice is not an error.
  EXPECT_TRUE(run(bus, "unlisten", {{"event", "tick"}, {"eventId", id}}));
  EXPECT_TRUE(run(bus, "emit", {{"event", "tick"}})->deliveries.empty());
}

TEST(EventBus, UnlistenNeedsTheMatchingEventName) {
  EventBus bus;
  auto id = run(bus, "listen", {{"event", "tick"}, {"handler", 1}})->answer;
  // The id alone is not enough: with a different event name nothing is removed and the listener
  // stays.
  EXPECT_FALSE(bus.unlisten("tock", id.get<uint64_t>()));
  EXPECT_EQ(bus.listeners().size(), 1u);
}

TEST(EventBus, EmitToReachesListenersOfThatTargetOrOfAny) {
  EventBus bus;
  // A target can be {kind: Any}, {kind: Window, label} or a bare label string; emit_to picks the
  // listeners whose target is that label or Any.
  run(bus, "listen", {{"event", "e"}, {"handler", 1}, {"target", {{"kind", "Any"}}}});
  run(bus, "listen",
      {{"event", "e"}, {"handler", 2}, {"target", {{"kind", "Window"}, {"label", "main"}}}});
  run(bus, "listen", {{"event", "e"}, {"handler", 3}, {"target", "other"}});

  auto to_main = run(bus, "emit_to", {{"target", "main"}, {"event", "e"}});
  ASSERT_TRUE(to_main);
  std::vector<uint64_t> handlers;
  for (const auto& delivery : to_main->deliveries) handlers.push_back(delivery.handler);
  EXPECT_EQ(handlers, (std::vector<uint64_t>{1, 2}));

  // A WebviewWindow target labelled other reaches the listener added with the bare label other,
  // together with the Any listener.
  auto to_other =
      run(bus, "emit_to",
          {{"target", {{"kind", "WebviewWindow"}, {"label", "other"}}}, {"event", "e"}});
  handlers.clear();
  for (const auto& delivery : to_other->deliveries) handlers.push_back(delivery.handler);
  EXPECT_EQ(handlers, (std::vector<uint64_t>{1, 3}));

  // Plain emit ignores targets and reaches all three listeners.
  EXPECT_EQ(run(bus, "emit", {{"event", "e"}})->deliveries.size(), 3u);
}

TEST(EventBus, ForgettingAWindowDropsItsListeners) {
  EventBus bus;
  run(bus, "listen", {{"event", "e"}, {"handler", 1}}, "main");
  run(bus, "listen", {{"event", "e"}, {"handler", 2}}, "other");
  // forget_window removes every listener registered from that window, here the one with handler 2.
  bus.forget_window("other");
  auto emitted = run(bus, "emit", {{"event", "e"}});
  ASSERT_EQ(emitted->deliveries.size(), 1u);
  EXPECT_EQ(emitted->deliveries[0].window_label, "main");
}

TEST(EventBus, ArgumentErrorsNameTheArgument) {
  EventBus bus;
  struct Case {
    const char* command;
    Json args;
    const char* error;
  };
  // Event names must be non-empty and use only the listed characters, handlers must be
  // non-negative integers, a Window target needs a label, and a non-object argument set is refused
  // before any key is read.
  const Case cases[] = {
      {"listen",
       {{"handler", 1}},
       "invalid args `event` for command `listen`: missing required key `event`"},
      {"listen",
       {{"event", "a b"}, {"handler", 1}},
       "invalid args `event` for command `listen`: event names may only hold letters, digits, `-`, "
       "`/`, `:` and `_`"},
      {"listen",
       {{"event", ""}, {"handler", 1}},
       "invalid args `event` for command `listen`: event names may only hold letters, digits, `-`, "
       "`/`, `:` and `_`"},
      {"listen",
       {{"event", "e"}},
       "invalid args `handler` for command `listen`: missing required key `handler`"},
      {"listen",
       {{"event", "e"}, {"handler", -1}},
       "invalid args `handler` for command `listen`: expected a non-negative integer"},
      {"listen",
       {{"event", "e"}, {"handler", "f"}},
       "invalid args `handler` for command `listen`: expected an integer"},
      {"listen",
       {{"event", "e"}, {"handler", 1}, {"target", {{"kind", "Window"}}}},
       "invalid args `target` for command `listen`: a target of kind Window needs a label"},
      {"unlisten",
       {{"event", "e"}},
       "invalid args `eventId` for command `unlisten`: missing required key `eventId`"},
      {"emit", {{"event", 3}}, "invalid args `event` for command `emit`: expected a string"},
      {"emit_to",
       {{"event", "e"}},
       "invalid args `target` for command `emit_to`: missing required key `target`"},
      {"emit", Json::array(), "invalid args for command `emit`: expected an object"},
  };
  for (const Case& c : cases) {
    auto result = run(bus, c.command, c.args);
    ASSERT_FALSE(result) << c.command;
    EXPECT_EQ(result.error(), c.error);
  }
  // Failed listen commands must register nothing, so the bus is still empty after all the cases.
  EXPECT_TRUE(bus.listeners().empty());
}

TEST(EventBus, DeliveryScriptCarriesOnlyEncodedData) {
  // The payload holds a closing script tag, both quote kinds and U+2028, text that could otherwise
  // end or break the surrounding script.
  Delivery delivery{"main", 42, Json{{"event", "e"}, {"id", 1}, {"payload", "</script>\"'\u2028"}}};
  const std::string script = delivery_script(delivery);
  const std::string head = "deliver(42,", tail = ");})();";
  const size_t start = script.find(head);
  ASSERT_NE(start, std::string::npos);
  ASSERT_TRUE(script.ends_with(tail));
  // The message is one ASCII JSON literal that reads back as the message itself.
  const std::string literal =
      script.substr(start + head.size(), script.size() - tail.size() - start - head.size());
  EXPECT_EQ(Json::parse(literal), delivery.message);
  // Every byte must be ASCII, so U+2028 has to appear as an escape rather than as raw UTF-8.
  for (char c : literal) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

TEST(EventBus, PageScriptListensForNativeEvents) {
  // The script is expected to listen for the native event name it is given and to call the listen
  // command.
  const std::string script = event_page_script("oriel:event");
  EXPECT_NE(script.find("addEventListener(\"oriel:event\""), std::string::npos);
  EXPECT_NE(script.find("plugin:event|listen"), std::string::npos);
}

TEST(EventNames, Validation) {
  EXPECT_TRUE(is_valid_event_name("oriel://update-download-progress"));
  EXPECT_TRUE(is_valid_event_name("a_b-c/d:e"));
  EXPECT_FALSE(is_valid_event_name(""));
  EXPECT_FALSE(is_valid_event_name("a.b"));
  EXPECT_FALSE(is_valid_event_name("a\"b"));
}

TEST(AppListeners, RecordsAndRemoves) {
  AppListeners listeners;
  listeners.add("resumed", "main", 3);
  EXPECT_EQ(listeners.entries().size(), 1u);
  // remove needs both the event name and the handler: a wrong name removes nothing, and a second
  // remove of the same pair returns false.
  EXPECT_FALSE(listeners.remove("paused", 3));
  EXPECT_TRUE(listeners.remove("resumed", 3));
  EXPECT_FALSE(listeners.remove("resumed", 3));
  EXPECT_TRUE(listeners.entries().empty());
}

}  // namespace
}  // namespace oriel
