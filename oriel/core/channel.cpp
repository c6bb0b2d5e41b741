/*
 * Wraps a channel's shared state for command code and turns a command argument into a channel
 * bound to the calling window's current page; sends append to that state, which tells the page to
 * fetch when the first message since its last fetch arrives.
 */
#include "oriel/channel.h"

#include "commands/args.h"
#include "core/app_core.h"
#include "core/channels.h"

namespace oriel {

Channel::Channel(std::shared_ptr<detail::ChannelState> state) : state_(std::move(state)) {}

uint64_t Channel::id() const {
  return state_->id();
}

bool Channel::send(Json message) const {
  return state_->send(std::move(message));
}

Expected<std::optional<Channel>> read_channel(AppHandle& app, const Invocation& call,
                                              std::string_view key) {
  args::Reader in(call.command, call.args);
  const Json& value = in.any(key);
  // A missing or null argument means no channel, not an error.
  if (value.is_null()) return std::optional<Channel>();
  auto id = value.is_string() ? detail::parse_channel_argument(value.get_ref<const std::string&>())
                              : std::nullopt;
  if (!id) return fail(in.error(key, "expected a channel"));
  detail::AppCore& core = app.core();
  // Tells the page there is something to fetch: a script run in its window's current page,
  // which does nothing in any other page.
  auto notify = [weak = core.self, window = call.window_label,
                 script = detail::channel_notify_script(*id)] {
    detail::AppCore::post_script(weak, window, script);
  };
  // Opened against the document that made the call, so an argument from a page replaced since is
  // refused.
  auto state = core.channels.open(call.window_label, call.document, *id, std::move(notify));
  if (!state) return fail(state.error());
  return std::optional<Channel>(Channel(std::move(*state)));
}

}  // namespace oriel
