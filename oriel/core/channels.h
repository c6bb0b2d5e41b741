// The shell's side of the channels (oriel/channel.h): what each page's channels hold until the
// page fetches it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "oriel/expected.h"
#include "oriel/json.h"

namespace oriel::detail {

// How a channel argument starts; the decimal id follows.
inline constexpr std::string_view kChannelArgumentPrefix = "__CHANNEL__:";
// Ids are whole numbers a page script can hold exactly: 1 to 2^53 - 1.
inline constexpr uint64_t kMaxChannelId = (uint64_t{1} << 53) - 1;

// The id in a channel argument's text, or nothing.
std::optional<uint64_t> parse_channel_argument(std::string_view text);
// The script that tells a page its channel `id` has messages to fetch.
std::string channel_notify_script(uint64_t id);

// One channel: the messages not fetched yet. `notify` runs (outside the lock) whenever the
// first message since the last fetch arrives, to tell the page there is something to fetch.
class ChannelState {
 public:
  ChannelState(uint64_t id, std::function<void()> notify);
  uint64_t id() const { return id_; }
  bool send(Json message);  // false once closed
  std::vector<Json> take();
  void close();

 private:
  const uint64_t id_;
  const std::function<void()> notify_;
  std::mutex mutex_;
  std::vector<Json> queue_;
  bool notified_ = false;
  bool open_ = true;
};

// The channels of every window's current page. `document` numbers a window's pages: a larger
// one is a page loaded later, and seeing it closes the channels of the pages before it.
class ChannelRegistry {
 public:
  // The channel `id` of the page, made on first use; an error when that page is gone.
  Expected<std::shared_ptr<ChannelState>> open(const std::string& window, uint64_t document,
                                               uint64_t id, std::function<void()> notify);
  // Everything sent on the page's channel `id` and not fetched yet, oldest first.
  Expected<std::vector<Json>> take(const std::string& window, uint64_t document, uint64_t id);
  // A call came from this page of the window: the window's earlier pages are gone.
  void page_seen(const std::string& window, uint64_t document);
  void forget_window(const std::string& window);

 private:
  struct Page {
    uint64_t document = 0;
    std::map<uint64_t, std::shared_ptr<ChannelState>> channels;
  };
  // Makes `document` the window's current page when it is newer; the window's entry.
  Page& current(const std::string& window, uint64_t document);
  static void close_all(Page& page);

  std::mutex mutex_;
  std::map<std::string, Page, std::less<>> pages_;
};

}  // namespace oriel::detail
