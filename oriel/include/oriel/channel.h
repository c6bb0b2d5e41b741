// Channels: ordered messages from native code to the page that made them.
//
// A page makes one with `new window.__oriel__.Channel()`, sets its `onmessage` and passes it as
// an argument of a command, where it travels as the text "__CHANNEL__:<id>". The command's
// native code takes it with read_channel() and may send on it from any thread, for as long as
// it likes; the page gets every message, in the order sent and however large, by fetching them
// with the shell's internal command "plugin:channel|fetch", the one command that needs no
// grant. A page can fetch only from channels it passed to a command since it was loaded; once
// it has gone (another page was loaded in its window), its channels are closed and what is
// still sent on them is dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "oriel/expected.h"
#include "oriel/invoke.h"
#include "oriel/json.h"

namespace oriel {

class AppHandle;

namespace detail {
class ChannelState;
}

class Channel {
 public:
  explicit Channel(std::shared_ptr<detail::ChannelState> state);
  uint64_t id() const;
  // Queues `message` for the page, after everything sent before it; callable from any thread.
  // False, and nothing is sent, once the page that made the channel is gone.
  bool send(Json message) const;

 private:
  std::shared_ptr<detail::ChannelState> state_;
};

// The channel that the calling page passed as argument `key` of `call`; nothing when the
// argument is absent or null, an error naming it when it is something else.
Expected<std::optional<Channel>> read_channel(AppHandle& app, const Invocation& call,
                                              std::string_view key);

}  // namespace oriel
