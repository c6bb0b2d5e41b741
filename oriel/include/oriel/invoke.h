// One call of a page through the command bridge, and the way its answer travels back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "oriel/json.h"

namespace oriel {

struct Invocation {
  std::string command;  // exactly as the page sent it
  Json args;            // an object; empty object when the page sent none
  std::string window_label;
  std::string webview_label;
  std::string url;  // the page's address as the browser view reports it
  // Which page of its window made the call: every page loaded in a window gets a larger number.
  uint64_t document = 0;
};

// Settles the page's Promise once: the first resolve or reject wins, later ones are ignored.
// Copyable and callable from any thread; delivery to the page happens on the main thread.
class Responder {
 public:
  using Deliver = std::function<void(bool ok, Json value)>;
  explicit Responder(Deliver deliver);
  void resolve(Json value) const;
  void reject(Json error) const;
  bool answered() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace oriel
