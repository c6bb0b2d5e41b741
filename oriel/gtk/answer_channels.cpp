/*
 * Writes bridge-call answers onto per-page sockets from the GLib main loop without ever blocking
 * it. AnswerChannels maps a channel number to a Channel. answer encodes a header for the call and
 * hands the header and text to that Channel, or queues them while a hold is in effect and sends
 * the queue in order on the last release. A Channel writes what the non-blocking socket accepts,
 * buffers the rest, and watches for writability to drain the buffer. A hang-up, an error or a
 * failed write makes the owner erase the Channel.
 */
#include "gtk/answer_channels.h"

#include "gtk/web_extension/bridge_wire.h"

namespace oriel::gtk {

// One channel: the socket, and what the page has not taken yet. Sends never block the main
// loop; what does not fit goes out as the page reads. The channel is forgotten when the page's
// end closes or a send fails.
class AnswerChannels::Channel {
 public:
  Channel(AnswerChannels& owner, uint64_t number, GObjectRef<GSocket> socket)
      : owner_(owner), number_(number), socket_(std::move(socket)) {
    g_socket_set_blocking(socket_.get(), FALSE);
    watch(G_IO_HUP | G_IO_ERR);
  }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  ~Channel() { unwatch(); }

  // False when the channel is broken.
  bool send(const std::array<char, detail::kAnswerHeaderSize>& header, const std::string* text) {
    // Once anything is buffered, new answers queue behind it without touching the socket, so
    // answers never overtake each other.
    if (!unsent_.empty()) {
      unsent_.append(header.data(), header.size());
      if (text != nullptr) unsent_ += *text;
      return true;
    }
    GOutputVector parts[2] = {
        {header.data(), header.size()},
        {text != nullptr ? text->data() : nullptr, text != nullptr ? text->size() : 0}};
    // Header and text go out in one gather write; a null text sends only the header.
    const gssize sent = send_parts(parts, text != nullptr ? 2 : 1);
    if (sent < 0) return false;
    // Keep what did not go out, in order.
    size_t skip = static_cast<size_t>(sent);
    // If the write covers the header and 40 bytes of the text, the header is skipped and the text
    // from byte 40 onward is buffered. With 0 sent (socket full), both parts are buffered whole.
    for (const GOutputVector& part : parts) {
      if (skip >= part.size) {
        skip -= part.size;
        continue;
      }
      unsent_.append(static_cast<const char*>(part.buffer) + skip, part.size - skip);
      skip = 0;
    }
    // Watching for writability as well lets on_ready drain the buffer as the page reads.
    if (!unsent_.empty()) watch(G_IO_OUT | G_IO_HUP | G_IO_ERR);
    return true;
  }

 private:
  // Bytes sent (0 when the socket is full), or -1 when it is broken.
  gssize send_parts(GOutputVector* parts, int count) {
    GError* error = nullptr;
    const gssize sent = g_socket_send_message(socket_.get(), nullptr, parts, count, nullptr, 0,
                                              G_SOCKET_MSG_NONE, nullptr, &error);
    if (sent >= 0) return sent;
    // A full socket is not a failure: it reports 0, so the caller buffers everything.
    const bool full = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
    g_error_free(error);
    return full ? 0 : -1;
  }

  void watch(int conditions) {
    // The old source is dropped first so the socket has only one source, watching the new
    // conditions.
    unwatch();
    source_ = g_socket_create_source(socket_.get(), static_cast<GIOCondition>(conditions), nullptr);
    g_source_set_callback(source_, G_SOURCE_FUNC(on_ready), this, nullptr);
    g_source_attach(source_, nullptr);
  }
  void unwatch() {
    if (source_ == nullptr) return;
    g_source_destroy(source_);
    g_source_unref(source_);
    source_ = nullptr;
  }

  static gboolean on_ready(GSocket*, GIOCondition condition, gpointer data) {
    auto* channel = static_cast<Channel*>(data);
    // Once the buffer is drained, the watch narrows back to hang-up and error, so the source stops
    // waking on every writable moment.
    if ((condition & (G_IO_HUP | G_IO_ERR)) == 0 && channel->flush()) {
      if (channel->unsent_.empty()) channel->watch(G_IO_HUP | G_IO_ERR);
      return G_SOURCE_CONTINUE;
    }
    channel->owner_.forget(channel->number_);  // frees the channel and this source
    return G_SOURCE_REMOVE;
  }

  bool flush() {
    GOutputVector part{unsent_.data(), unsent_.size()};
    const gssize sent = send_parts(&part, 1);
    if (sent < 0) return false;
    // A partial write removes only what went out; the rest waits for the next wake-up.
    unsent_.erase(0, static_cast<size_t>(sent));
    return true;
  }

  AnswerChannels& owner_;
  uint64_t number_;
  GObjectRef<GSocket> socket_;
  GSource* source_ = nullptr;
  std::string unsent_;
};

AnswerChannels::AnswerChannels() = default;
AnswerChannels::~AnswerChannels() = default;

void AnswerChannels::open(uint64_t number, GObjectRef<GSocket> socket) {
  // Assigning over an existing number destroys the old Channel, whose destructor removes its
  // socket source.
  channels_[number] = std::make_unique<Channel>(*this, number, std::move(socket));
}

void AnswerChannels::answer(uint64_t number, uint64_t call, std::optional<std::string> text) {
  if (holds_ > 0) {
    waiting_.push_back({number, call, std::move(text)});
    return;
  }
  send(number, call, text);
}

void AnswerChannels::release() {
  // A release without a matching hold is ignored; with nested holds, only the last release sends
  // the queue.
  if (holds_ == 0 || --holds_ > 0) return;
  for (const Waiting& next : waiting_) send(next.number, next.call, next.text);
  waiting_.clear();
}

void AnswerChannels::send(uint64_t number, uint64_t call, const std::optional<std::string>& text) {
  auto channel = channels_.find(number);
  // An answer for a channel that is gone is dropped silently.
  if (channel == channels_.end()) return;
  const auto header = detail::encode_answer_header(
      {call, text ? detail::AnswerKind::kText : detail::AnswerKind::kNull,
       text ? text->size() : 0});
  // A broken send erases the channel, so later answers for that number are dropped.
  if (!channel->second->send(header, text ? &*text : nullptr)) channels_.erase(channel);
}

void AnswerChannels::forget(uint64_t number) {
  channels_.erase(number);
}

}  // namespace oriel::gtk
