// A facility (or one of the shell's own command groups): commands reachable from pages as
// "plugin:<name>|<command>", page scripts run in every page, and a share of the run events.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "oriel/expected.h"
#include "oriel/invoke.h"
#include "oriel/json.h"
#include "oriel/run_event.h"

namespace oriel {

class AppHandle;

class Facility {
 public:
  virtual ~Facility() = default;
  virtual std::string_view name() const = 0;
  // Scripts the shell runs at the start of every page of every window.
  virtual std::vector<std::string> page_scripts() const { return {}; }
  // Called once while the application is built, with this facility's settings entry (or null).
  virtual Expected<void> initialize(AppHandle& app, const Json& settings) {
    (void)app;
    (void)settings;
    return {};
  }
  // `command` is the part after "|". Returns false when the facility has no such command;
  // otherwise it answers through `reply`, now or later.
  virtual bool handle(AppHandle& app, std::string_view command, const Invocation& call,
                      const Responder& reply) = 0;
  // Only the shell's own command groups are asked: true lets `command` through without an
  // access check (the shell's internal plumbing, such as fetching a channel's data).
  virtual bool exempt_from_access_check(std::string_view command) const {
    (void)command;
    return false;
  }
  virtual void on_run_event(AppHandle& app, const RunEvent& event) {
    (void)app;
    (void)event;
  }
};

}  // namespace oriel
