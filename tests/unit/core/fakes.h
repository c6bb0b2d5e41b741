// Test doubles for the shell core: a backend without a toolkit, windows that only record,
// facilities that record what reaches them.
#pragma once

#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/backend.h"
#include "oriel/app.h"
#include "oriel/assets.h"
#include "oriel/panic.h"

namespace oriel::testing {

// A window that stores only its label and URL and captures evaluated scripts; every other query
// returns a fixed default.
class FakeWindow final : public Window {
 public:
  explicit FakeWindow(std::string label, std::string url)
      : label_(std::move(label)), url_(std::move(url)) {}
  const std::string& label() const override { return label_; }
  Expected<void> navigate(const Url&) override { return {}; }
  std::string url() const override { return url_; }
  // Scripts are appended in call order for tests to inspect.
  void evaluate_script(const std::string& script) override { scripts.push_back(script); }
  std::string title() const override { return {}; }
  PhysicalSize inner_size() const override { return {}; }
  PhysicalSize outer_size() const override { return {}; }
  PhysicalPosition inner_position() const override { return {}; }
  PhysicalPosition outer_position() const override { return {}; }
  double scale_factor() const override { return 1; }
  bool is_fullscreen() const override { return false; }
  bool is_minimized() const override { return false; }
  bool is_maximized() const override { return false; }
  bool is_focused() const override { return false; }
  bool is_decorated() const override { return true; }
  bool is_resizable() const override { return true; }
  bool is_maximizable() const override { return true; }
  bool is_minimizable() const override { return true; }
  bool is_closable() const override { return true; }
  bool is_visible() const override { return true; }
  bool is_enabled() const override { return true; }
  bool is_always_on_top() const override { return false; }
  std::optional<Theme> theme() const override { return std::nullopt; }
  void toggle_maximize() override {}
  std::optional<Monitor> current_monitor() const override { return std::nullopt; }
  std::optional<Monitor> primary_monitor() const override { return std::nullopt; }
  std::vector<Monitor> available_monitors() const override { return {}; }
  std::optional<Monitor> monitor_from_point(double, double) const override { return std::nullopt; }
  PhysicalPosition cursor_position() const override { return {}; }
  void close() override {}
  void* native_handle() const override { return nullptr; }

  std::vector<std::string> scripts;

 private:
  std::string label_, url_;
};

// Runs the "loop" synchronously: on_ready, then `scenario`, then every posted task until
// quit() was called or nothing is left.
class FakeBackend final : public detail::Backend {
 public:
  // Shared with the test so that outcomes stay readable after the backend has been moved into the
  // app.
  struct Record {
    bool start_fails = false;
    // Called with the host that start received, after on_ready and before queued tasks run.
    std::function<void(detail::BackendHost&)> scenario;
    std::vector<detail::WindowSpec> created;
    std::vector<std::string> created_scripts_first;
    detail::BackendHost* host = nullptr;
    bool shut_down = false;
  };
  explicit FakeBackend(std::shared_ptr<Record> record) : record_(std::move(record)) {}

  // Refuses with "no display" when start_fails is set; otherwise keeps the host pointer that
  // scenario later receives.
  Expected<void> start(detail::BackendHost& host) override {
    if (record_->start_fails) return fail("no display");
    record_->host = &host;
    return {};
  }
  // Tasks posted during the drain are appended and run too, in FIFO order; quit takes effect
  // before the next task.
  void run_loop(std::function<void()> on_ready) override {
    on_ready();
    if (record_->scenario) record_->scenario(*record_->host);
    while (!quit_ && !tasks_.empty()) {
      // The task is moved out and popped before it runs, so a task that posts more work does not
      // disturb the element being executed.
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      task();
    }
  }
  void quit() override { quit_ = true; }
  void post(std::function<void()> task) override { tasks_.push_back(std::move(task)); }
  // Records the spec and prints a "create label url" line that the death tests match on stderr.
  Expected<std::shared_ptr<Window>> create_window(const detail::WindowSpec& spec) override {
    record_->created.push_back(spec);
    std::fprintf(stderr, "create %s %s\n", spec.config->label.c_str(), spec.start_url.c_str());
    return std::shared_ptr<Window>(
        std::make_shared<FakeWindow>(spec.config->label, spec.start_url));
  }
  // Only records that shut-down was reached.
  void shut_down() override { record_->shut_down = true; }

 private:
  std::shared_ptr<Record> record_;
  std::deque<std::function<void()>> tasks_;
  bool quit_ = false;
};

// A facility that records initialisation, commands and run events in a shared journal.
class RecordingFacility final : public Facility {
 public:
  // tag distinguishes registrations under one name; a set init_error makes initialize fail after
  // it has journaled.
  RecordingFacility(std::string name, std::shared_ptr<std::vector<std::string>> journal,
                    int tag = 0, std::optional<std::string> init_error = std::nullopt)
      : name_(std::move(name)),
        journal_(std::move(journal)),
        tag_(tag),
        init_error_(std::move(init_error)) {}
  std::string_view name() const override { return name_; }
  int tag() const { return tag_; }
  // One marker script per facility, used to check where facility scripts land in the page script
  // list.
  std::vector<std::string> page_scripts() const override { return {"/* " + name_ + " */"}; }
  // Journals "init <name> <settings as compact JSON>" before deciding success, so a failing
  // facility still leaves a line.
  Expected<void> initialize(AppHandle&, const Json& settings) override {
    journal_->push_back("init " + name_ + " " + settings.dump());
    if (init_error_) return fail(*init_error_);
    return {};
  }
  // Command "missing" journals and then declines, and "throws" journals and then throws. Any other
  // command resolves with the facility name and the call's args.
  bool handle(AppHandle&, std::string_view command, const Invocation& call,
              const Responder& reply) override {
    journal_->push_back("handle " + name_ + " " + std::string(command));
    if (command == "missing") return false;
    if (command == "throws") throw std::runtime_error("facility failed");
    reply.resolve(Json{{"facility", name_}, {"args", call.args}});
    return true;
  }
  // Only "fetch" skips the access check, whichever facility name this instance carries.
  bool exempt_from_access_check(std::string_view command) const override {
    return command == "fetch";
  }
  void on_run_event(AppHandle&, const RunEvent& event) override {
    // The event kind is journaled as its integer value.
    journal_->push_back("event " + name_ + " " + std::to_string(static_cast<int>(event.kind)));
  }

 private:
  std::string name_;
  std::shared_ptr<std::vector<std::string>> journal_;
  int tag_;
  std::optional<std::string> init_error_;
};

// Serves a fixed set of decompressed files.
class MapAssets final : public AssetProvider {
 public:
  using Files = std::vector<std::pair<std::string, std::string>>;
  explicit MapAssets(Files files) : files_(std::move(files)) {}
  // Counts calls and prints "prepare", so the death tests can see when assets are prepared
  // relative to window creation and setup.
  void prepare(AppHandle&) override {
    ++prepared;
    std::fprintf(stderr, "prepare\n");
  }
  // Linear search by exact path; returns a copy of the body bytes, or nothing when no name
  // matches.
  std::optional<std::vector<uint8_t>> get(std::string_view path) const override {
    for (const auto& [name, body] : files_) {
      if (name == path) return std::vector<uint8_t>(body.begin(), body.end());
    }
    return std::nullopt;
  }
  std::vector<std::pair<std::string_view, std::span<const uint8_t>>> iter() const override {
    return {};
  }
  // Returns whatever hashes the test set, for any path.
  std::vector<CspHash> csp_hashes(std::string_view) const override { return hashes; }
  int prepared = 0;
  std::vector<CspHash> hashes;

 private:
  std::vector<std::pair<std::string, std::string>> files_;
};

}  // namespace oriel::testing
