// A facility whose commands are a fixed table of synchronous functions, each answering a JSON
// value or an error text. The built-in groups and the small facilities are made this way.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "oriel/expected.h"
#include "oriel/facility.h"

namespace oriel {

class CommandGroup : public Facility {
 public:
  using Command = std::function<Expected<Json>(AppHandle& app, const Invocation& call)>;

  std::string_view name() const override { return name_; }
  bool handle(AppHandle& app, std::string_view command, const Invocation& call,
              const Responder& reply) override;

 protected:
  explicit CommandGroup(std::string name) : name_(std::move(name)) {}
  void add(std::string command, Command run) {
    commands_.emplace(std::move(command), std::move(run));
  }

 private:
  std::string name_;
  std::map<std::string, Command, std::less<>> commands_;
};

// Settles `reply` with the value or the error text.
void answer(const Responder& reply, Expected<Json> result);

}  // namespace oriel
