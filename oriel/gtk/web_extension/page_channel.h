// One page's side of the command bridge in the web process: the calls it sent that wait for an
// answer, and the socket those answers come back on (see bridge_wire.h).
#pragma once

#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace oriel::bridge_extension {

// settle(answer, failure): the answer's text, or null for a success with the value null; or a
// null answer and the error when no answer came. What settle throws stays in the page.
void settle(JSCValue* settle_call, const char* answer, const char* failure);

class PageChannel {
 public:
  // The page's channel, opened (and its end handed to the view) on first use; nothing when no
  // socket could be made. The channel lives as long as the page, or until the view closes it.
  static PageChannel* of(WebKitWebPage* page);

  // Sends one call, a checked UTF-8 message; `settle_call` gets its answer.
  void send(const char* message, JSCValue* settle_call);

  PageChannel(const PageChannel&) = delete;
  PageChannel& operator=(const PageChannel&) = delete;
  ~PageChannel();

 private:
  PageChannel(WebKitWebPage* page, uint64_t number, GSocket* socket);
  static gboolean on_socket_ready(GSocket* socket, GIOCondition condition, gpointer data);
  // Takes in what arrived; false once the channel cannot be read any more.
  bool read_answers();
  // Settles every call whose answer is complete; false when a malformed answer closed the
  // channel.
  bool settle_answers();
  // Fails the calls still waiting and detaches the channel from its page (which frees it).
  void close_channel();

  WebKitWebPage* page_;  // owns this channel
  uint64_t number_;
  GSocket* socket_;
  GSource* source_;
  uint64_t next_call_ = 1;
  std::unordered_map<uint64_t, JSCValue*> waiting_;  // call number -> settle function
  std::string received_;                             // answers not yet complete
};

}  // namespace oriel::bridge_extension
