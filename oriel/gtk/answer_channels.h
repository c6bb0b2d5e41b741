// The view's ends of the answer channels its pages opened (web_extension/bridge_wire.h): each
// bridge call is answered on the channel it names. Main thread only.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtk/gobject_ref.h"

namespace oriel::gtk {

class AnswerChannels {
 public:
  AnswerChannels();
  AnswerChannels(const AnswerChannels&) = delete;
  AnswerChannels& operator=(const AnswerChannels&) = delete;
  ~AnswerChannels();

  // Takes the view's end of channel `number` (a socket); one of the same number is replaced.
  void open(uint64_t number, GObjectRef<GSocket> socket);

  // Answers call `call` of channel `number`: the answer's text, or nothing for a success with
  // the value null. Dropped when that channel is gone (its page went away).
  void answer(uint64_t number, uint64_t call, std::optional<std::string> text);

  // While held, answers wait, in order: scripts the view sent its page before an answer run
  // there before the call settles, as they would if both took the same road.
  void hold() { ++holds_; }
  void release();

 private:
  class Channel;
  struct Waiting {
    uint64_t number;
    uint64_t call;
    std::optional<std::string> text;
  };
  void send(uint64_t number, uint64_t call, const std::optional<std::string>& text);
  void forget(uint64_t number);

  std::map<uint64_t, std::unique_ptr<Channel>> channels_;
  std::vector<Waiting> waiting_;
  int holds_ = 0;
};

}  // namespace oriel::gtk
