// "channel": the page side of the channels (oriel/channel.h) and the shell's internal command
// that fetches what was sent on one, `fetch {channel: id}`, which answers the messages not
// fetched yet, oldest first. It is the one command that needs no grant: it gives a page only
// what was sent to that very page.
#include "bridge/script_text.h"
#include "commands/args.h"
#include "commands/command_group.h"
#include "commands/groups.h"
#include "core/app_core.h"
#include "core/channels.h"

namespace oriel {
namespace {

std::string channel_page_script() {
  // Channel ids are random, so that an id from another page is no more than a guess; messages
  // are fetched one batch at a time per channel, which keeps them in order.
  return detail::fill_placeholders(R"JS((function () {
  'use strict';
  var root = window.__oriel__;
  if (!root || root.Channel) return;
  var invoke = root.invoke;
  var random = crypto.getRandomValues.bind(crypto);
  var open = Object.create(null);
  function newId() {
    var words = random(new Uint32Array(2));
    return (words[0] & 0x1fffff) * 4294967296 + words[1] || 1;
  }
  function Channel() {
    var id = newId();
    Object.defineProperty(this, 'id', {value: id, enumerable: true});
    this.onmessage = function () {};
    open['c' + id] = {channel: this, fetching: false, again: false};
  }
  Channel.prototype.toJSON = function () { return @PREFIX@ + this.id; };
  function fetchFrom(entry) {
    if (entry.fetching) {
      entry.again = true;
      return;
    }
    entry.fetching = true;
    invoke('plugin:channel|fetch', {channel: entry.channel.id}).then(function (messages) {
      for (var i = 0; i < messages.length; i++) {
        try { entry.channel.onmessage(messages[i]); } catch (error) { console.error(error); }
      }
    }, function (error) { console.error(error); }).then(function () {
      entry.fetching = false;
      if (entry.again) {
        entry.again = false;
        fetchFrom(entry);
      }
    });
  }
  root.channels = {
    // Native code has sent on channel `id`.
    notify: function (id) {
      var entry = open['c' + id];
      if (entry) fetchFrom(entry);
    }
  };
  Object.defineProperty(root, 'Channel', {value: Channel, enumerable: true});
})();
)JS",
                                   {{"@PREFIX@", detail::kChannelArgumentPrefix}});
}

class ChannelGroup final : public CommandGroup {
 public:
  ChannelGroup() : CommandGroup("channel") {
    add("fetch", [](AppHandle& app, const Invocation& call) -> Expected<Json> {
      args::Reader in(call.command, call.args);
      auto id = in.integer("channel");
      if (!id) return fail(id.error());
      if (*id <= 0) return fail(in.error("channel", "expected a channel id"));
      auto messages =
          app.core().channels.take(call.window_label, call.document, static_cast<uint64_t>(*id));
      if (!messages) return fail(messages.error());
      return Json(std::move(messages).value());
    });
  }

  std::vector<std::string> page_scripts() const override { return {channel_page_script()}; }
  bool exempt_from_access_check(std::string_view command) const override {
    return command == "fetch";
  }
};

}  // namespace

std::unique_ptr<Facility> make_channel_group() {
  return std::make_unique<ChannelGroup>();
}

}  // namespace oriel
