#include <atomic>

#include "oriel/invoke.h"

namespace oriel {

// The first of resolve/reject (or the drop of the last copy) settles the call.
struct Responder::State {
  explicit State(Deliver deliver) : deliver(std::move(deliver)) {}
  ~State() {
    // Nobody answered and nobody can any more: settle the page's Promise instead of
    // leaving it pending forever.
    if (!answered.exchange(true) && deliver) deliver(false, Json("command produced no answer"));
  }
  void settle(bool ok, Json value) {
    if (answered.exchange(true)) return;
    if (deliver) deliver(ok, std::move(value));
  }
  Deliver deliver;
  std::atomic<bool> answered{false};
};

Responder::Responder(Deliver deliver) : state_(std::make_shared<State>(std::move(deliver))) {}

void Responder::resolve(Json value) const {
  state_->settle(true, std::move(value));
}

void Responder::reject(Json error) const {
  state_->settle(false, std::move(error));
}

bool Responder::answered() const {
  return state_->answered.load();
}

}  // namespace oriel
