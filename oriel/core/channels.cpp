/*
 * Keeps, per window, the channels of its current page and the messages queued on them. Documents
 * are numbered upward per window: a call naming a newer document closes and drops the earlier
 * page's channels, and one naming an older document finds nothing. Each ChannelState guards its
 * queue with its own mutex, so sending does not touch the registry's lock.
 */
#include "core/channels.h"

#include <charconv>
#include <utility>

namespace oriel::detail {

std::optional<uint64_t> parse_channel_argument(std::string_view text) {
  if (!text.starts_with(kChannelArgumentPrefix)) return std::nullopt;
  const std::string_view digits = text.substr(kChannelArgumentPrefix.size());
  uint64_t id = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  // Everything after the prefix must be digits: an empty rest, trailing text such as 12x, or a
  // value too large for 64 bits yields nothing.
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
    return std::nullopt;
  }
  // Zero and anything above 2^53 - 1 are refused, so 42 passes but 9007199254740992 does not.
  if (id == 0 || id > kMaxChannelId) return std::nullopt;
  return id;
}

std::string channel_notify_script(uint64_t id) {
  return "window.__oriel__ && window.__oriel__.channels && window.__oriel__.channels.notify(" +
         std::to_string(id) + ");";
}

ChannelState::ChannelState(uint64_t id, std::function<void()> notify)
    : id_(id), notify_(std::move(notify)) {}

bool ChannelState::send(Json message) {
  bool first;
  {
    std::lock_guard lock(mutex_);
    if (!open_) return false;
    queue_.push_back(std::move(message));
    // Only the first send since the last take triggers notify: three sends before a fetch notify
    // once.
    first = !std::exchange(notified_, true);
  }
  if (first && notify_) notify_();
  return true;
}

std::vector<Json> ChannelState::take() {
  std::lock_guard lock(mutex_);
  notified_ = false;
  return std::exchange(queue_, {});
}

void ChannelState::close() {
  std::lock_guard lock(mutex_);
  open_ = false;
  // Queued messages are dropped and later sends return false.
  queue_.clear();
}

void ChannelRegistry::close_all(Page& page) {
  for (auto& [id, channel] : page.channels) channel->close();
}

ChannelRegistry::Page& ChannelRegistry::current(const std::string& window, uint64_t document) {
  Page& page = pages_[window];
  // A new entry starts at document 0, so the first positive number replaces it; an equal or older
  // number leaves the page as it is.
  if (document > page.document) {
    close_all(page);
    page = Page{document, {}};
  }
  return page;
}

Expected<std::shared_ptr<ChannelState>> ChannelRegistry::open(const std::string& window,
                                                              uint64_t document, uint64_t id,
                                                              std::function<void()> notify) {
  std::lock_guard lock(mutex_);
  Page& page = current(window, document);
  if (page.document != document) return fail("the page that passed this channel is gone");
  auto& channel = page.channels[id];
  // Later opens of the same id keep the first state and its notify.
  if (!channel) channel = std::make_shared<ChannelState>(id, std::move(notify));
  return channel;
}

Expected<std::vector<Json>> ChannelRegistry::take(const std::string& window, uint64_t document,
                                                  uint64_t id) {
  std::shared_ptr<ChannelState> channel;
  {
    std::lock_guard lock(mutex_);
    Page& page = current(window, document);
    auto found = page.channels.find(id);
    // A channel is returned only while the caller's document is still current.
    if (page.document == document && found != page.channels.end()) channel = found->second;
  }
  if (!channel) {
    return fail("unknown channel " + std::to_string(id) +
                ": a page can only fetch from channels it made and passed to a command since "
                "it was loaded");
  }
  return channel->take();
}

void ChannelRegistry::page_seen(const std::string& window, uint64_t document) {
  std::lock_guard lock(mutex_);
  current(window, document);
}

void ChannelRegistry::forget_window(const std::string& window) {
  std::lock_guard lock(mutex_);
  auto found = pages_.find(window);
  if (found == pages_.end()) return;
  close_all(found->second);
  pages_.erase(found);
}

}  // namespace oriel::detail
