/*
 * Gives each top-level page its own socket on which the browser view writes answers to that page's
 * bridge calls. PageChannel::of makes the channel on first use, hands the view its end together
 * with a channel number, and stores the channel on the page, which then owns it. send numbers each
 * call, keeps its settle function in waiting_ and posts the call to the view. The main loop's
 * socket source then reads bytes into received_, splits them into complete answers and settles the
 * matching calls. When the view closes its end, or a header does not decode, close_channel fails
 * the calls still waiting.
 */
#include "page_channel.h"

#include <gio/gunixfdlist.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bridge_wire.h"

namespace oriel::bridge_extension {
namespace {

// Where a page keeps its channel (looked up on every call).
GQuark page_key() {
  static const GQuark key = g_quark_from_static_string("oriel-answer-channel");
  return key;
}

// A number that tells this channel apart from the others the view may hold (from earlier
// pages, or other web processes of the same view).
uint64_t new_channel_number() {
  return (static_cast<uint64_t>(g_random_int()) << 32) | g_random_int();
}

GSocket* socket_from(int fd) {
  // On failure the descriptor is closed here, so the caller only has to close the other end of the
  // pair.
  GSocket* socket = g_socket_new_from_fd(fd, nullptr);
  if (socket == nullptr) {
    ::close(fd);
    return nullptr;
  }
  // Non-blocking, so that read_answers can drain the socket until it would block without stalling
  // the main loop.
  g_socket_set_blocking(socket, FALSE);
  return socket;
}

// Hands the view its end of the channel; the message takes its own copy of `fd`.
void send_view_end(WebKitWebPage* page, uint64_t number, int fd) {
  GUnixFDList* descriptors = g_unix_fd_list_new();
  // The list starts empty, so a successful append returns index 0. Only then is the message built
  // and sent; otherwise the view never hears of this channel.
  if (g_unix_fd_list_append(descriptors, fd, nullptr) == 0) {
    WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
        oriel::detail::kAnswersMessage, g_variant_new_uint64(number), descriptors);
    webkit_web_page_send_message_to_view(page, message, nullptr, nullptr, nullptr);
  }
  g_object_unref(descriptors);
}

}  // namespace

void settle(JSCValue* settle_call, const char* answer, const char* failure) {
  JSCValue* result = jsc_value_function_call(settle_call, G_TYPE_STRING, answer, G_TYPE_STRING,
                                             failure, G_TYPE_NONE);
  if (result != nullptr) g_object_unref(result);
  jsc_context_clear_exception(jsc_value_get_context(settle_call));
}

PageChannel* PageChannel::of(WebKitWebPage* page) {
  if (auto* open = static_cast<PageChannel*>(g_object_get_qdata(G_OBJECT(page), page_key()))) {
    return open;
  }
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return nullptr;
  GSocket* ours = socket_from(ends[0]);
  if (ours == nullptr) {
    ::close(ends[1]);
    return nullptr;
  }
  const uint64_t number = new_channel_number();
  send_view_end(page, number, ends[1]);
  ::close(ends[1]);
  auto* channel = new PageChannel(page, number, ours);
  // The destroy notifier ties the channel's lifetime to the page: the channel is deleted when the
  // page is finalized, or when this data is replaced with null.
  g_object_set_qdata_full(G_OBJECT(page), page_key(), channel,
                          [](gpointer data) { delete static_cast<PageChannel*>(data); });
  return channel;
}

PageChannel::PageChannel(WebKitWebPage* page, uint64_t number, GSocket* socket)
    : page_(page),
      number_(number),
      socket_(socket),
      source_(g_socket_create_source(
          socket, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), nullptr)) {
  // There is no destroy notifier for `this`. The destructor destroys the source, so the callback
  // never runs on a freed channel.
  g_source_set_callback(source_, G_SOURCE_FUNC(on_socket_ready), this, nullptr);
  g_source_attach(source_, nullptr);
}

PageChannel::~PageChannel() {
  g_source_destroy(source_);
  g_source_unref(source_);
  g_object_unref(socket_);
  // Calls still waiting here are dropped without being settled; only close_channel fails them with
  // an error text.
  for (auto& [call, settle_call] : waiting_) g_object_unref(settle_call);
}

void PageChannel::send(const char* message, JSCValue* settle_call) {
  const uint64_t call = next_call_++;
  waiting_.emplace(call, JSC_VALUE(g_object_ref(settle_call)));
  WebKitUserMessage* request = webkit_user_message_new(
      oriel::detail::kInvokeMessage, g_variant_new("(tts)", number_, call, message));
  webkit_web_page_send_message_to_view(page_, request, nullptr, nullptr, nullptr);
}

gboolean PageChannel::on_socket_ready(GSocket*, GIOCondition, gpointer data) {
  auto* channel = static_cast<PageChannel*>(data);
  // Reading comes before settling, so answers that arrived just before the view closed its end
  // still settle, and only the calls left over fail.
  const bool open = channel->read_answers();
  // Closing frees the channel, and with it this source.
  if (!channel->settle_answers()) return G_SOURCE_REMOVE;
  if (!open) {
    channel->close_channel();
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

bool PageChannel::read_answers() {
  char chunk[64 * 1024];
  for (;;) {
    GError* error = nullptr;
    const gssize got = g_socket_receive(socket_, chunk, sizeof chunk, nullptr, &error);
    if (got > 0) {
      received_.append(chunk, static_cast<size_t>(got));
      continue;
    }
    if (got == 0) return false;  // the view closed its end
    const bool later = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
    g_error_free(error);
    // Would-block means everything available has been read and the channel stays open; any other
    // error counts as closed.
    return later;
  }
}

bool PageChannel::settle_answers() {
  // Settling runs page script, which may send calls (never freeing this channel meanwhile).
  size_t at = 0;
  // For example, with 32 bytes buffered and a header announcing 5 bytes of text, that answer
  // settles and `at` becomes 22. The 10 bytes left are fewer than a header, so the loop stops and
  // they wait in received_.
  while (received_.size() - at >= oriel::detail::kAnswerHeaderSize) {
    const auto header = oriel::detail::decode_answer_header(received_.data() + at);
    if (!header) {
      close_channel();
      return false;
    }
    const size_t available = received_.size() - at - oriel::detail::kAnswerHeaderSize;
    if (header->length > available) break;
    const size_t text_at = at + oriel::detail::kAnswerHeaderSize;
    at = text_at + header->length;
    auto waiting = waiting_.find(header->call);
    if (waiting == waiting_.end()) continue;
    JSCValue* settle_call = waiting->second;
    // The entry is erased before settling, because page script run by settle may call send, and
    // the new entries can rehash the map.
    waiting_.erase(waiting);
    if (header->kind == oriel::detail::AnswerKind::kNull) {
      settle(settle_call, nullptr, nullptr);
    } else {
      // The text is copied so that it ends in a NUL; inside received_ the next answer follows it
      // directly.
      const std::string text(received_, text_at, header->length);
      settle(settle_call, text.c_str(), nullptr);
    }
    g_object_unref(settle_call);
  }
  received_.erase(0, at);
  return true;
}

void PageChannel::close_channel() {
  // The map is moved into a local first, because the next step deletes this object and the member
  // map with it. The calls are then failed from the local copy.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  WebKitWebPage* page = page_;
  g_object_set_qdata(G_OBJECT(page), page_key(), nullptr);  // deletes this
  for (auto& [call, settle_call] : waiting) {
    settle(settle_call, nullptr, "the command bridge closed before the answer came");
    g_object_unref(settle_call);
  }
}

}  // namespace oriel::bridge_extension
