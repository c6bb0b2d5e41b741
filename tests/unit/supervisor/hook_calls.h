// A fixture that calls the supervisor's command handler as a page would, against a shell core
// without a toolkit, and registers a server of the test's own as the running one.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/app_core.h"
#include "lib/hooks.h"
#include "lib/server_process.h"

namespace solvaren::testing {

struct Answer {
  bool delivered = false;
  bool ok = false;
  oriel::Json value;
};

class HookCalls : public ::testing::Test {
 protected:
  HookCalls() : core_(std::make_shared<oriel::detail::AppCore>()), app_(core_) {}

  // Calls the handler as a page in `window` at `url` would; whether it handled it.
  bool call(const std::string& command, const std::string& url = "http://localhost:3456/",
            const std::string& window = "main") {
    oriel::Invocation invocation;
    invocation.command = command;
    invocation.args = oriel::Json::object();
    invocation.window_label = window;
    invocation.webview_label = window;
    invocation.url = url;
    answer_ = std::make_shared<Answer>();
    oriel::Responder reply([answer = answer_](bool ok, oriel::Json value) {
      answer->delivered = true;
      answer->ok = ok;
      answer->value = std::move(value);
    });
    const bool handled = invoke_handler(app_, invocation, reply);
    answered_ = reply.answered();
    return handled;
  }

  // Starts `spec` and registers the child as the running server; its process id.
  uint32_t register_server(os::StartSpec spec) {
    auto child = os::start(std::move(spec));
    EXPECT_TRUE(child.has_value());
    const uint32_t pid = child->id();
    ServerProcess state;
    EXPECT_TRUE(state.store(std::move(*child)));
    app_.manage(std::move(state));
    return pid;
  }

  std::shared_ptr<oriel::detail::AppCore> core_;
  oriel::AppHandle app_;
  std::shared_ptr<Answer> answer_;
  bool answered_ = false;
};

}  // namespace solvaren::testing
